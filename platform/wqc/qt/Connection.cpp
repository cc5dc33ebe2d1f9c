/*
 * Runs one packet link over a Qt socket, direct or through a proxy, and looks after the requests
 * that travel on it. Send holds a request and queues it; a flush from the event loop lets its
 * writer fill a buffer that goes out under a fresh tag, and replies find their request again by
 * that tag. A periodic tick enforces the time-outs. TearDown raises m_generation, which lets code
 * that has called a listener or a request see whether its link is still the current one. Guard
 * puts off deletion until the callbacks under way have returned.
 */
#include "platform/wqc/qt/Connection.h"

#include "platform/win/kernel/Clock.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/wqc/WqcLog.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cstring>
#include <exception>

namespace wqc
{

namespace
{

// The one connection of kind 1. CreateNetwork makes it on first demand, m_nShares counts its
// users, and ReleaseNetwork clears the pointer with the last of them.
Connection* g_shared = nullptr;

// A function-local static is built on first use, so an observer can be set from another static
// initialiser whatever their order.
std::function<void(WORD)>& RequestWrittenObserver()
{
    static std::function<void(WORD)> observer;
    return observer;
}

uint64_t Now()
{
    return pelvar::Clock().TickMs();
}

// Gives 0 when the clock reads earlier than since. With now 5 and since 7 the unsigned difference
// would be close to 2^64 and would trip every time-out at once.
uint64_t Elapsed(uint64_t since)
{
    const uint64_t now = Now();
    return now > since ? now - since : 0;
}

// Runs f only while the connection that made the token still exists.
template <typename F> auto Guarded(const std::shared_ptr<int>& token, F f)
{
    return [w = std::weak_ptr<int>(token), f]()
    {
        if (!w.expired())
            f();
    };
}

// The same test for signals that pass one argument. Arg cannot be deduced from the parameters, so
// the caller has to name it.
template <typename Arg, typename F> auto Guarded1(const std::shared_ptr<int>& token, F f)
{
    return [w = std::weak_ptr<int>(token), f](Arg arg)
    {
        if (!w.expired())
            f(arg);
    };
}

} // namespace

// Only the outermost guard deletes: nested callbacks raise m_depth further, and Destroy leaves the
// deletion to the guard that brings it back to 0. Nothing may touch the connection after that
// guard has gone.
Connection::Guard::~Guard()
{
    if (--m_c->m_depth == 0 && m_c->m_destroyPending)
        delete m_c;
}

// The timer is only set up here; StartLink starts it and TearDown stops it. m_ctx is the parent of
// the timer and of each socket, and also the context of the signal connections, so it outlasts
// single links.
Connection::Connection(int kind) : m_kind(kind)
{
    m_ctx = new QObject();
    m_ticker = new QTimer(m_ctx);
    m_ticker->setInterval(200);
    QObject::connect(m_ticker, &QTimer::timeout, m_ctx,
                     Guarded(m_token,
                             [this]
                             {
                                 Guard g(this);
                                 OnTick();
                             }));
}

Connection::~Connection()
{
    // Resetting the token comes first: from here on the guarded lambdas still waiting in Qt find
    // it expired and do not touch this object.
    m_token.reset();
    TearDown(true);
    // The socket or timer may be the sender of the signal we are called from: let Qt delete
    // them once it is out of that call. Nothing of ours runs from them any more.
    m_ticker->stop();
    m_ctx->deleteLater();
}

// The listener is cleared first, so a callback still on the stack can no longer reach an owner
// that has let go. With m_depth above 0 the object lives on, torn down and idle, until the last
// Guard ends.
void Connection::Destroy()
{
    m_listener = nullptr;
    TearDown(true);
    m_state = WQC_STATE_IDLE;
    if (m_depth > 0)
        m_destroyPending = true;
    else
        delete this;
}

void Connection::SetStatusListener(INetworkStatusListener* pListener)
{
    m_listener = pListener;
}

// Read when a link is started, so a change leaves the current link as it is and counts from the
// next Connect.
void Connection::EnableProxy(BOOL bUse)
{
    m_useProxy = bUse != FALSE;
}

// Null clears all proxy settings. If the proxy stays enabled, the next link then fails instead of
// going out directly.
void Connection::SetProxy(const WQC_PROXYINFO* pInfo)
{
    if (pInfo)
    {
        m_proxy = *pInfo;
        // The texts are fixed arrays: make sure each ends inside its array.
        m_proxy.szHost[sizeof m_proxy.szHost - 1] = 0;
        m_proxy.szUser[sizeof m_proxy.szUser - 1] = 0;
        m_proxy.szPassword[sizeof m_proxy.szPassword - 1] = 0;
    }
    else
        m_proxy = WQC_PROXYINFO{};
}

// 0 selects the default of 20000 ms. OnTick reads the value afresh at each tick, so a change also
// applies to the link under way.
void Connection::SetTimeout(DWORD dwMilliseconds)
{
    m_timeout = dwMilliseconds ? dwMilliseconds : 20000;
}

void Connection::SetLogined(BOOL bLogined)
{
    m_logined = bLogined != FALSE;
}

// TRUE only means that the attempt was accepted; its outcome comes through the listener. Bad
// arguments are refused before TearDown, so they leave an existing link untouched.
BOOL Connection::Connect(LPCSTR lpszHost, int nPort, int nProtocol)
{
    if (!lpszHost || !*lpszHost || nPort <= 0 || nPort > 65535)
        return FALSE;
    Guard guard(this); // the listener told below may release the connection
    std::vector<CNetworkData*> lost;
    // Requests still queued survive and go out on the new link; those already written to the old
    // one are collected in lost.
    TearDown(false, &lost);
    m_host = lpszHost;
    m_port = nPort;
    m_protocol = nProtocol;
    m_hasServer = true;
    m_logined = false;
    // The state is set before any owner is told, so a request sent again from OnLinkLost is merely
    // queued and waits for Opened.
    m_state = WQC_STATE_CONNECTING;
    TellLinkLost(lost);
    const unsigned gen = m_generation;
    Emit(WQC_EVENT_STARTING, WQC_STATE_CONNECTING);
    // The listener may have closed, reconnected or released the connection during Emit. Starting a
    // link now would then undo its decision.
    if (gen == m_generation && !m_destroyPending && m_state == WQC_STATE_CONNECTING)
        StartLink();
    return TRUE;
}

// Gives the server of the last accepted Connect, whether or not the link is up. On FALSE the
// arguments are left as they were.
BOOL Connection::GetCurServer(CString& strHost, int& nPort)
{
    if (!m_hasServer)
        return FALSE;
    strHost = CString(m_host.c_str());
    nPort = m_port;
    return TRUE;
}

void Connection::Reconnect()
{
    if (m_hasServer)
    {
        // The copy keeps the argument apart from m_host, which Connect assigns.
        const std::string host = m_host;
        Connect(host.c_str(), m_port, m_protocol);
    }
}

// Ends all requests, queued ones included, by setting status 4 on those not finished yet. Neither
// their owners nor the status listener is called.
void Connection::Close()
{
    TearDown(true);
    m_state = WQC_STATE_IDLE;
    m_logined = false;
}

BOOL Connection::NeedReconnect()
{
    // Set when a logged-in link is lost and cleared by Opened. Close and failed attempts leave it
    // set, so the answer holds until a link is up again.
    return m_lostLogined;
}

int Connection::GetState()
{
    return m_state;
}

void Connection::RemoveRequest(WORD wPacketId)
{
    // The matches are collected first because Drop erases from m_held, which would invalidate the
    // iterator of the loop.
    std::vector<CNetworkData*> victims;
    for (auto& [p, held] : m_held)
        if (p->GetPacketID() == wPacketId)
            victims.push_back(p);
    for (CNetworkData* p : victims)
        Drop(p, true);
}

// Works in any state: without a link the request waits in the queue until Opened. Sending a
// request that is already waiting does not queue it twice, and one that awaits replies keeps its
// old tag until it is written again.
void Connection::Send(CNetworkData* pData)
{
    if (!pData)
        return;
    Hold(pData);
    pData->SetStatus(1);
    Held& held = m_held[pData];
    if (!held.queued)
    {
        held.queued = true;
        m_queue.push_back(pData);
    }
    if (m_state == WQC_STATE_CONNECTED)
        ScheduleFlush();
}

BOOL Connection::SendEx(CNetworkData* pData)
{
    // When refused, the request is not held and its references are unchanged, so it still belongs
    // to the caller.
    if (!pData || m_state != WQC_STATE_CONNECTED)
        return FALSE;
    Send(pData);
    return TRUE;
}

BOOL Connection::HasRequest(CNetworkData* pData)
{
    return m_held.count(pData) ? TRUE : FALSE;
}

// An entry in m_held owns exactly one reference however often the request is sent. Drop or
// TearDown gives it back.
void Connection::Hold(CNetworkData* p)
{
    if (m_held.count(p))
        return;
    if (!p->m_bAdopted)
        p->m_bAdopted = true; // the creation reference becomes ours
    else
        p->AddRef();
    m_held.emplace(p, Held{});
}

// Keeps m_byTag and held.tag in step: a tag other than 0 means there is an entry in the map. The
// cancel needs the old tag, so it is sent before the tag is cleared.
void Connection::Unregister(CNetworkData* p, Held& held, bool sendCancel)
{
    if (!held.tag)
        return;
    m_byTag.erase(held.tag);
    if (sendCancel && m_state == WQC_STATE_CONNECTED)
        SendControl(p->GetPacketID(), held.tag, kHeadFlagCancel);
    held.tag = 0;
}

void Connection::Drop(CNetworkData* p, bool sendCancel)
{
    auto it = m_held.find(p);
    if (it == m_held.end())
        return;
    Unregister(p, it->second, sendCancel);
    m_held.erase(it);
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), p), m_queue.end());
    // Release comes last because it may free the request; by now neither map nor the queue refers
    // to it.
    p->Release();
}

// 0 is skipped because it marks an unregistered request. After 0xFFFFFFFF the counter wraps to 0,
// so the next call passes over 0 and returns 1, or a later number if the request holding 1 is
// still registered.
DWORD Connection::NextTag()
{
    for (;;)
    {
        const DWORD tag = m_nextTag++;
        if (tag != 0 && !m_byTag.count(tag))
            return tag;
    }
}

void Connection::TearDown(bool dropAll, std::vector<CNetworkData*>* pLost)
{
    // Raised even when there is no socket, so every caller that remembered the old number notices
    // the teardown.
    ++m_generation;
    if (m_socket)
    {
        // Our signal connections are cut before abort, which could otherwise report an error or a
        // disconnect back into OnSocketError. The socket may be the sender of the signal being
        // handled, hence deleteLater.
        m_socket->disconnect();
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_ticker->stop();
    m_inHandshake = false;
    m_handshake.reset();
    m_handshakeIn.clear();
    m_in.ClearBuffer();
    m_packetStart = 0;
    m_pingSent = false;

    // Replies of the old link will never come: registered requests are forgotten; requests
    // still waiting for their writer stay queued for the next link unless everything goes.
    // A forgotten request has ended without notice (status 4), so that an owner looking at it
    // does not wait for it as if it were still under way.
    std::vector<CNetworkData*> drop;
    // A request can be both registered and queued when it was sent again. It loses its tag here
    // but stays held for the next link unless dropAll is set.
    for (auto& [p, held] : m_held)
    {
        if (held.tag)
        {
            m_byTag.erase(held.tag);
            held.tag = 0;
        }
        if (dropAll || !held.queued)
            drop.push_back(p);
    }
    for (CNetworkData* p : drop)
    {
        m_held.erase(p);
        // Statuses from 3 up are final and are kept. The extra reference for pLost is taken before
        // the loop below gives back the one from m_held.
        if (p->GetStatus() < 3)
        {
            p->SetStatus(4);
            if (pLost && !dropAll)
            {
                p->AddRef();
                pLost->push_back(p);
            }
        }
    }
    if (dropAll)
        m_queue.clear();
    // Released only when the map and the queue are consistent again, as a release may free the
    // request.
    for (CNetworkData* p : drop)
        p->Release();
}

// Gives back the references TearDown took, which keep each request alive during its call. A
// request that an earlier owner in the list has sent again has status 1 by now and is passed over
// too.
void Connection::TellLinkLost(std::vector<CNetworkData*>& lost)
{
    for (CNetworkData* p : lost)
    {
        // An owner that cancelled meanwhile has nothing to hear.
        if (p->GetStatus() == 4)
            p->OnLinkLost();
        p->Release();
    }
    lost.clear();
}

void Connection::StartLink()
{
    m_state = WQC_STATE_CONNECTING;
    // The connect time-out runs from here over name lookup, TCP connect and proxy handshake
    // together, since the state stays CONNECTING until Opened.
    m_connectStart = Now();
    m_in.ClearBuffer();
    m_socket = new QTcpSocket(m_ctx);
    QObject::connect(m_socket, &QTcpSocket::connected, m_ctx,
                     Guarded(m_token,
                             [this]
                             {
                                 Guard g(this);
                                 OnTcpConnected();
                             }));
    QObject::connect(m_socket, &QTcpSocket::readyRead, m_ctx,
                     Guarded(m_token,
                             [this]
                             {
                                 Guard g(this);
                                 OnReadyRead();
                             }));
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, m_ctx,
                     Guarded1<QAbstractSocket::SocketError>(m_token,
                                                            [this](QAbstractSocket::SocketError)
                                                            {
                                                                Guard g(this);
                                                                OnSocketError();
                                                            }));
    // A failing socket can report both an error and a disconnect. The first one handled tears the
    // link down and cuts the connections, so the link is not ended twice.
    QObject::connect(m_socket, &QAbstractSocket::disconnected, m_ctx,
                     Guarded(m_token,
                             [this]
                             {
                                 Guard g(this);
                                 OnSocketError();
                             }));
    m_ticker->start();

    std::string host = m_host;
    int port = m_port;
    if (m_useProxy)
    {
        if (!ProxyHandshake::IsKnownType(m_proxy.nType) || !m_proxy.szHost[0] || !m_proxy.nPort)
        {
            // Never fall back to a direct link when the user asked for a proxy.
            Failed("proxy settings incomplete");
            return;
        }
        m_handshake =
            std::make_unique<ProxyHandshake>(m_proxy, m_host, static_cast<uint16_t>(m_port));
        host = m_proxy.szHost;
        port = m_proxy.nPort;
        if (m_handshake->NeedsIPv4())
        {
            // SOCKS4 carries the server's IPv4 address: look it up first.
            const unsigned gen = m_generation;
            QHostInfo::lookupHost(
                QString::fromLatin1(m_host.c_str()), m_ctx,
                Guarded1<const QHostInfo&>(
                    m_token,
                    [this, gen, host, port](const QHostInfo& info)
                    {
                        Guard g(this);
                        // A lookup can finish after its link was given up; its answer must not
                        // connect the socket of a later link.
                        if (gen != m_generation || !m_socket)
                            return;
                        for (const QHostAddress& a : info.addresses())
                            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                            {
                                // The first handshake object served only to learn that an address
                                // is needed. It is replaced by one that carries the address before
                                // the proxy is contacted.
                                m_handshake = std::make_unique<ProxyHandshake>(
                                    m_proxy, m_host, static_cast<uint16_t>(m_port),
                                    a.toIPv4Address());
                                m_socket->connectToHost(QString::fromLatin1(host.c_str()),
                                                        static_cast<quint16>(port));
                                return;
                            }
                        Failed("server address not found");
                    }));
            return;
        }
    }
    m_socket->connectToHost(QString::fromLatin1(host.c_str()), static_cast<quint16>(port));
}

// With a proxy this only means that the proxy was reached: the link counts as open once the
// handshake is done.
void Connection::OnTcpConnected()
{
    if (!m_handshake)
    {
        Opened();
        return;
    }
    const std::string first = m_handshake->Start();
    if (first.empty())
    {
        Failed(m_handshake->Error().c_str());
        return;
    }
    m_inHandshake = true;
    WriteBytes(first.data(), first.size());
}

void Connection::OnSocketError()
{
    // The text is fetched first because Failed and Lost drop the socket. In the idle and failed
    // states the signal is ignored.
    const std::string why =
        m_socket ? m_socket->errorString().toStdString() : std::string("link closed");
    if (m_state == WQC_STATE_CONNECTING)
        Failed(why);
    else if (m_state == WQC_STATE_CONNECTED)
        Lost(why);
}

void Connection::Opened()
{
    m_state = WQC_STATE_CONNECTED;
    m_lastReceive = Now();
    m_pingSent = false;
    m_lostLogined = false;
    const unsigned gen = m_generation;
    Emit(WQC_EVENT_CONNECT, WQC_STATE_CONNECTED);
    // Requests queued before the link was up start here. The generation is compared because the
    // listener may have closed or replaced the link during Emit.
    if (gen == m_generation && !m_queue.empty())
        ScheduleFlush();
}

// Requests still queued are kept for the next attempt. The state is set before the listener is
// called, and if Notice makes it close or reconnect, the status of the old attempt is no longer
// reported.
void Connection::Failed(std::string why)
{
    Log("connection to %s:%d failed: %s", m_host.c_str(), m_port, why.c_str());
    TearDown(false);
    m_state = WQC_STATE_FAILED;
    const unsigned gen = m_generation;
    Notice(WQC_EVENT_CONNECT, why.c_str());
    if (gen == m_generation)
        Emit(WQC_EVENT_CONNECT, WQC_STATE_FAILED);
}

void Connection::Lost(std::string why)
{
    if (m_state != WQC_STATE_CONNECTED)
    {
        Failed(std::move(why));
        return;
    }
    Log("connection to %s:%d lost: %s", m_host.c_str(), m_port, why.c_str());
    // The login is remembered for NeedReconnect before it is cleared. Owners of lost requests are
    // told next, with the state already FAILED, and the status listener after them.
    m_lostLogined = m_logined;
    m_logined = false;
    std::vector<CNetworkData*> lost;
    TearDown(false, &lost);
    m_state = WQC_STATE_FAILED;
    TellLinkLost(lost);
    const unsigned gen = m_generation;
    Notice(WQC_EVENT_LOST, why.c_str());
    if (gen == m_generation)
        Emit(WQC_EVENT_LOST, WQC_STATE_FAILED);
}

void Connection::Emit(int kind, int state)
{
    if (m_listener)
        m_listener->OnNetworkStatusChange(this, kind, state);
}

void Connection::Notice(int kind, const char* text)
{
    if (m_listener)
        m_listener->OnNetworkNotice(this, kind, text);
}

void Connection::OnTick()
{
    if (m_state == WQC_STATE_CONNECTING)
    {
        if (Elapsed(m_connectStart) >= m_timeout)
            Failed("connect timed out");
    }
    else if (m_state == WQC_STATE_CONNECTED)
    {
        if (m_packetStart != 0)
        {
            // A packet under way must be whole within the time-out (longer bodies get time for
            // their length at a floor rate), however its bytes trickle in.
            if (Elapsed(m_packetStart) >= PacketAllowance())
                Lost("reply not complete within the time-out");
            return;
        }
        // With the default time-out of 20000 ms a ping goes out after 10000 ms without a whole
        // packet, and the link is given up at 20000 ms. m_pingSent limits this to one ping per
        // silence; the next whole packet clears it.
        const uint64_t idle = Elapsed(m_lastReceive);
        if (idle >= m_timeout)
            Lost("server silent for the whole time-out");
        else if (idle >= m_timeout / 2 && !m_pingSent)
        {
            SendControl(0, 0, kHeadFlagPing);
            m_pingSent = true;
        }
    }
}

void Connection::OnReadyRead()
{
    if (!m_socket)
        return;
    const unsigned gen = m_generation;

    if (m_inHandshake)
    {
        const QByteArray data = m_socket->readAll();
        if (data.isEmpty())
            return;
        m_handshakeIn.append(data.constData(), static_cast<size_t>(data.size()));
        std::string answer;
        const ProxyHandshake::Result r = m_handshake->Feed(m_handshakeIn, answer);
        if (!answer.empty())
            WriteBytes(answer.data(), answer.size());
        if (r == ProxyHandshake::Failed)
        {
            Failed(m_handshake->Error().c_str());
            return;
        }
        if (r == ProxyHandshake::NeedMore)
            return;
        m_inHandshake = false;
        // Bytes left over after the handshake are the first ones from the server. They are handled
        // at once, because the loop below runs only if the socket holds more.
        m_in.Write(m_handshakeIn.data(), static_cast<UINT>(m_handshakeIn.size()));
        m_handshakeIn.clear();
        Opened();
        if (gen != m_generation || m_state != WQC_STATE_CONNECTED)
            return;
        if (!TakePackets(gen))
            return;
    }

    // Bytes go from the socket straight into the input buffer, no further than the end of the
    // packet under way: once its head is in, the packet's whole size is reserved, so that a
    // reply (up to the 64 MiB cap) is stored once and handed to its reader without a copy.
    while (gen == m_generation && !m_destroyPending && m_socket && m_socket->bytesAvailable() > 0)
    {
        const UINT have = m_in.GetBufferLen();
        UINT want = 0;
        // Reading stops at the end of the head even if more bytes are waiting, so the body length
        // is known before any body byte is stored.
        if (have < kHeadSize)
            want = kHeadSize - have;
        else
        {
            PacketHead head;
            const HeadError error = DecodeHead(m_in.GetBuffer(), head);
            if (error != HeadError::None)
            {
                Log("bad packet from %s:%d: %s", m_host.c_str(), m_port, HeadErrorText(error));
                Lost(HeadErrorText(error));
                return;
            }
            const UINT whole = kHeadSize + head.bodyLength;
            if (have == kHeadSize)
                m_in.ReserveUnread(whole);
            // TakePackets has already removed whole packets, so the one here is incomplete and
            // want is above 0.
            want = whole - have;
        }
        want = static_cast<UINT>(std::min<qint64>(want, m_socket->bytesAvailable()));
        BYTE* at = m_in.Extend(want);
        const qint64 got = m_socket->read(reinterpret_cast<char*>(at), want);
        // Extend added want bytes before the read. The unfilled ones are cut off again, all of
        // them when read returns -1, or they would pass for received data.
        if (got < static_cast<qint64>(want))
            m_in.Truncate(have + static_cast<UINT>(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
        if (!TakePackets(gen))
            return;
    }
    if (gen != m_generation)
        return;
    // The start time is set once per packet and not renewed by later bytes, so a slow trickle
    // cannot stretch the allowance.
    if (m_in.GetBufferLen() == 0)
        m_packetStart = 0;
    else if (m_packetStart == 0)
        m_packetStart = Now();
}

bool Connection::TakePackets(unsigned gen)
{
    while (gen == m_generation && !m_destroyPending && m_in.GetBufferLen() >= kHeadSize)
    {
        PacketHead head;
        const HeadError error = DecodeHead(m_in.GetBuffer(), head);
        if (error != HeadError::None)
        {
            Log("bad packet from %s:%d: %s", m_host.c_str(), m_port, HeadErrorText(error));
            Lost(HeadErrorText(error));
            return false;
        }
        // The loop condition makes the subtraction non-negative, and unlike head plus body length
        // it cannot overflow.
        if (m_in.GetBufferLen() - kHeadSize < head.bodyLength)
            break;
        // The head is copied because m_in is moved away or advanced before the reader sees it.
        BYTE headBytes[kHeadSize];
        std::memcpy(headBytes, m_in.GetBuffer(), kHeadSize);
        CBuffer body;
        if (m_in.GetBufferLen() == kHeadSize + head.bodyLength)
        {
            // The buffer holds this packet alone: its storage becomes the body.
            body = std::move(m_in);
            m_in = CBuffer();
            body.SkipData(kHeadSize);
        }
        else
        {
            body.Write(m_in.GetBuffer() + kHeadSize, head.bodyLength);
            m_in.SkipData(kHeadSize + head.bodyLength);
        }
        // Only whole packets show that the server is alive; bytes of one are no sign.
        m_lastReceive = Now();
        m_pingSent = false;
        m_packetStart = 0;
        // The packet has left m_in by now: code called from Dispatch may tear the link down and
        // clear that buffer, while body stays valid.
        Dispatch(head, headBytes, body);
    }
    if (gen != m_generation)
        return false;
    m_in.Delete(0); // give back the storage of the packets taken
    return true;
}

uint64_t Connection::PacketAllowance() const
{
    // A body of 1 MiB adds 1048576 * 1000 / 65536 = 16000 ms, which makes 36000 ms with the
    // default time-out. The product is formed in 64 bits, as larger bodies would overflow 32.
    // Before the head is in, the time-out alone applies.
    uint64_t allowance = m_timeout;
    if (m_in.GetBufferLen() >= kHeadSize)
    {
        PacketHead head;
        if (DecodeHead(m_in.GetBuffer(), head) == HeadError::None)
            allowance += static_cast<uint64_t>(head.bodyLength) * 1000 / kFloorBytesPerSecond;
    }
    return allowance;
}

// Packet id 0 is for the link itself; other packets must carry the reply flag and match a
// registered request by both tag and packet id. A request stays registered after a reply while its
// status is below 3, so one tag can receive many replies.
void Connection::Dispatch(const PacketHead& head, const BYTE* headBytes, CBuffer& body)
{
    if (head.packetId == 0)
    {
        if ((head.flags & kHeadFlagKick) && body.GetBufferLen() >= 1)
            KickedOut(body.GetBuffer()[0]);
        return; // keep-alive answers: receiving them was the point
    }
    if (!(head.flags & kHeadFlagReply))
    {
        Log("packet %u from the server without the reply flag dropped", head.packetId);
        return;
    }
    auto it = m_byTag.find(head.tag);
    if (it == m_byTag.end())
        return; // the request has ended; replies under way are dropped
    CNetworkData* p = it->second;
    if (p->GetPacketID() != head.packetId)
    {
        Log("reply with packet id %u for a request of packet id %u dropped", head.packetId,
            p->GetPacketID());
        return;
    }
    // The owner has ended the request without removing it: it is dropped here, and the server is
    // told to stop.
    if (p->GetStatus() >= 3)
    {
        Drop(p, true);
        return;
    }
    const unsigned gen = m_generation;
    // ReadReply and the listeners may remove the request from the connection; this reference keeps
    // it alive for the status checks below.
    p->AddRef();
    // Exceptions must not travel on into the Qt event loop that called us. They end this request
    // with status 3, and the listeners are notified all the same so that they learn of it.
    try
    {
        p->ReadReply(headBytes, body);
    }
    catch (int code)
    {
        Log("reader of packet %u failed with code %d: request ended", head.packetId, code);
        p->SetStatus(3);
    }
    catch (const std::exception& e)
    {
        Log("reader of packet %u failed (%s): request ended", head.packetId, e.what());
        p->SetStatus(3);
    }
    catch (...)
    {
        Log("reader of packet %u failed: request ended", head.packetId);
        p->SetStatus(3);
    }
    try
    {
        p->NotifyDataListener();
    }
    catch (...)
    {
        Log("a listener of packet %u failed", head.packetId);
    }
    if (p->GetStatus() >= 3 && m_held.count(p))
        Drop(p, true);
    // Evaluated before Release, after which p may no longer exist.
    const bool endLink = p->GetStatus() == 3 && p->EndsLinkWhenUnreadable();
    p->Release();
    // A listener may have closed or reconnected the link meanwhile: only this link is ended.
    if (endLink && gen == m_generation && !m_destroyPending && m_state == WQC_STATE_CONNECTED)
    {
        Log("reply of packet %u unreadable: the link is ended", head.packetId);
        Lost("unreadable reply to a request the session needs");
    }
}

void Connection::KickedOut(BYTE reason)
{
    // The program's main window handles it (it closes the link and logs the user out).
    CWnd* main = AfxGetMainWnd();
    HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
    Log("server ended the session of %s:%d (reason %u)%s", m_host.c_str(), m_port, reason,
        hwnd ? "" : "; no main window to tell");
    // Posted rather than sent, so the window closes the link from its own message handling and not
    // in the middle of Dispatch.
    if (hwnd)
        ::PostMessage(hwnd, kKickOutMessage, reason, 0);
}

// Any number of Sends in one turn of the event loop share a single flush. The zero timer also
// means that a writer does not run inside its caller's Send.
void Connection::ScheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, m_ctx,
                       Guarded(m_token,
                               [this]
                               {
                                   Guard g(this);
                                   // Cleared before Flush so that a Send made by a writer can
                                   // schedule another round.
                                   m_flushScheduled = false;
                                   Flush();
                               }));
}

void Connection::Flush()
{
    if (m_state != WQC_STATE_CONNECTED)
        return;
    std::vector<CNetworkData*> batch;
    // Requests sent by a writer land in the emptied m_queue and wait for the next flush, so the
    // batch does not change during the loop.
    batch.swap(m_queue);
    const unsigned gen = m_generation;
    for (size_t i = 0; i < batch.size(); ++i)
    {
        CNetworkData* p = batch[i];
        if (gen != m_generation || m_destroyPending)
        {
            // The link went away under a writer: the rest waits for the next one.
            for (size_t j = i; j < batch.size(); ++j)
            {
                auto it = m_held.find(batch[j]);
                if (it != m_held.end() && it->second.queued)
                    m_queue.push_back(batch[j]);
            }
            return;
        }
        // A writer may have removed later requests of the batch, so the pointer is looked up
        // before it is used. One that is no longer held is not touched.
        auto it = m_held.find(p);
        if (it == m_held.end() || !it->second.queued)
            continue;
        it->second.queued = false;
        const WORD status = p->GetStatus();
        // Ended while waiting: it is not written. A cancel goes out only if an earlier sending is
        // still registered.
        if (status == 4 || status == 5)
        {
            Drop(p, true);
            continue;
        }
        WriteOne(p);
    }
}

// Runs the writer into a buffer of its own, so a failing writer leaves no partial packet on the
// link. Bytes go out only if the writer has set m_bPacketReleased and the link is still the same.
void Connection::WriteOne(CNetworkData* p)
{
    const DWORD tag = NextTag();
    const unsigned gen = m_generation;
    CBuffer buffer(1024, TRUE);
    // The tag is on the request only while its writer runs. It is registered further down, once
    // the packet is about to be sent.
    p->m_dwWriteTag = tag;
    p->m_bPacketReleased = false;
    p->AddRef();
    bool failed = false;
    try
    {
        p->WriteRequest(buffer);
    }
    catch (int code)
    {
        Log("writer of a request failed with code %d: request ended", code);
        failed = true;
    }
    catch (const std::exception& e)
    {
        Log("writer of a request failed (%s): request ended", e.what());
        failed = true;
    }
    catch (...)
    {
        Log("writer of a request failed: request ended");
        failed = true;
    }
    p->m_dwWriteTag = 0;
    if (failed)
        p->SetStatus(3);
    // Looked up only now, since the writer may have removed the request or closed the link.
    auto it = m_held.find(p);
    if (it != m_held.end())
    {
        if (!failed && p->m_bPacketReleased && gen == m_generation &&
            m_state == WQC_STATE_CONNECTED)
        {
            // A request sent again gets a new tag; what the server still pushes for the old
            // one is cancelled.
            Unregister(p, it->second, true);
            it->second.tag = tag;
            // Registered before the bytes are written, so the reply will find its request. If a
            // request under tag 5 is sent again as 9, the cancel for 5 goes out ahead of the new
            // packet.
            m_byTag[tag] = p;
            WriteBytes(buffer.GetBuffer(), buffer.GetBufferLen());
            if (RequestWrittenObserver())
                RequestWrittenObserver()(p->GetPacketID());
        }
        if (p->GetStatus() >= 3)
            Drop(p, true);
    }
    p->m_bPacketReleased = false;
    p->Release();
}

void Connection::SendControl(WORD packetId, DWORD tag, WORD flags)
{
    PacketHead head;
    head.packetId = packetId;
    head.tag = tag;
    head.flags = flags;
    BYTE bytes[kHeadSize];
    EncodeHead(bytes, head);
    WriteBytes(bytes, kHeadSize);
}

void Connection::WriteBytes(const void* p, size_t n)
{
    if (m_socket && n)
        m_socket->write(static_cast<const char*>(p), static_cast<qint64>(n));
}

} // namespace wqc

// An empty function turns the reports off, since WriteOne tests it before each call.
void wqc::SetRequestWrittenObserver(std::function<void(WORD wPacketId)> observer)
{
    RequestWrittenObserver() = std::move(observer);
}

INetwork* INetwork::CreateNetwork(int nKind)
{
    if (nKind != 0 && nKind != 1)
        return nullptr;
    // The timers and socket signals of a connection work only with a running event loop, so none
    // is made without an application object.
    if (!QCoreApplication::instance())
    {
        wqc::Log("no event loop: create the application object before any connection");
        return nullptr;
    }
    // Callers of kind 1 get the same object, and each successful call needs its own
    // ReleaseNetwork. Kind 0 makes a separate connection every time.
    if (nKind == 1)
    {
        if (!wqc::g_shared)
            wqc::g_shared = new wqc::Connection(1);
        ++wqc::g_shared->m_nShares;
        return wqc::g_shared;
    }
    return new wqc::Connection(0);
}

// The caller's pointer is cleared in any case. After two creations of kind 1 the first release
// only lowers m_nShares to 1; the second destroys the connection.
void INetwork::ReleaseNetwork(INetwork** ppNetwork)
{
    if (!ppNetwork || !*ppNetwork)
        return;
    auto* c = static_cast<wqc::Connection*>(*ppNetwork);
    *ppNetwork = nullptr;
    if (c->Kind() == 1)
    {
        if (--c->m_nShares > 0)
            return;
        // Cleared before Destroy, which may put off the deletion: a CreateNetwork in between then
        // makes a new connection instead of returning the dying one.
        wqc::g_shared = nullptr;
    }
    c->Destroy();
}
