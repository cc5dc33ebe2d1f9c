#pragma once
// QuoteServer: a local server of the binary quote protocol (docs/protocol.md) for tests and
// for running the terminal without the real servers. It listens on 127.0.0.1, parses the
// packet head, hands each request to the handler registered for its packet id, and echoes the
// request's tag in every reply. A handler may keep a request as a subscription and the server
// can push further replies to it until the client cancels it.
//
// The server runs on its own thread; handlers are called there. The public operations may be
// called from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit
{

struct QuotePacket
{
    uint16_t packetId = 0;
    uint32_t tag = 0;
    uint16_t flags = 0;
    std::string body;
};

class QuoteSession
{
public:
    virtual ~QuoteSession() = default;
    // A reply to the request: its packet id and tag, the REPLY flag, this body.
    virtual void Reply(const QuotePacket& request, const std::string& body) = 0;
    // Keeps the request: QuoteServer::Push reaches it until the client cancels its tag.
    virtual void Subscribe(const QuotePacket& request) = 0;
    // Bytes as they are, for tests of broken servers.
    virtual void SendRaw(const std::string& bytes) = 0;
    virtual void Close() = 0;
    // Closes once everything queued so far has been written.
    virtual void CloseAfterWrites() = 0;
};

using QuoteHandler = std::function<void(QuoteSession& session, const QuotePacket& request)>;

// Ways the server can damage its replies, for robustness tests of the client.
enum class Hostile
{
    None,
    // The head and half of the body, then the link is closed (nothing more goes out on it).
    CutFrame,
    // The head's length names 64 bytes more than the body that follows; the link stays open, so
    // whatever the server sends next is taken as the rest of the body.
    LengthPastFrame,
    // The head's length is beyond the protocol's cap (the body follows as it is).
    LengthPastCap,
    // A sound frame carrying only the first half of the body.
    ShortBody,
    // The first four body bytes (the goods id of the series replies) name `goodsId` instead.
    ForeignGoods,
    // A sound frame whose body, of the same length, is seeded random bytes.
    RandomBytes,
    // Nothing is sent and the link is closed once what is queued is out, nothing more going
    // out on it (with `pass`: a link dropped in the middle of a chunked answer).
    Drop,
    // A sound frame sent one byte at a time, `trickleMs` apart (a server that keeps a link
    // busy without ever finishing a reply in time).
    Trickle,
    // The reply goes out `floodTimes` times in a row, each copy a sound frame.
    Flood,
    // In place of the reply `garbageBytes` seeded random bytes that are no frame at all; the
    // link stays open.
    Garbage,
    // The kinds below act on the request rather than on its replies (`pass` and `count` count
    // requests): its handler never runs.
    // The request is read and never answered; the link stays and keep-alives are answered.
    Stall,
    // Every connection of the server is closed.
    DropAll,
    // Every session gets the data server's kick packet with `kickReason`; the links stay open.
    Kick,
};

struct HostileReplies
{
    // 0: every packet id (keep-alives aside).
    uint16_t packetId = 0;
    Hostile kind = Hostile::None;
    // Replies of the packet id let through unharmed before the damage starts.
    int pass = 0;
    // Replies damaged after those.
    int count = 1;
    uint32_t seed = 1;
    uint32_t goodsId = 1;
    int trickleMs = 20;
    int floodTimes = 200;
    int garbageBytes = 256;
    uint8_t kickReason = 2;
};

// Reads the quote server program's option `--hostile MODE[:PACKET[,PACKET...]][@PASS][*COUNT]`
// (docs/testkit.md): one setting per packet id named (none named: every packet id), each
// letting PASS replies (requests, for stall, dropall and kick) through and then damaging COUNT
// (1 when not given). False, with a reason in `error`, for anything else.
bool ParseHostileOption(const std::string& text, std::vector<HostileReplies>& settings,
                        std::string& error);

class QuoteServer
{
public:
    // Packet ids of the built-in handlers.
    static constexpr uint16_t kClockPacket = 21103;
    // Echo (for tests): one reply with the request's body.
    static constexpr uint16_t kEchoPacket = 1;
    // Echo and keep (for tests): one reply with the body, and the request stays subscribed.
    static constexpr uint16_t kSubscribePacket = 2;

    QuoteServer();
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Registers (or replaces) the handler of a packet id. Requests without a handler get no
    // answer.
    void Handle(uint16_t packetId, QuoteHandler handler);

    // Listens on 127.0.0.1:port (0: a free port); false when the port cannot be bound.
    bool Start(uint16_t port = 0);
    uint16_t Port() const { return m_port; }
    void Stop();

    // Sends body(request) as a reply to every live subscription of the packet id on every
    // connection (an empty body sends nothing); returns how many were reached.
    int Push(uint16_t packetId, const std::function<std::string(const QuotePacket&)>& body);
    // The same, the body made knowing the session: a request's tag is unique on its own
    // connection only, so what a service keeps per kept request it keeps per session and tag.
    int PushEach(uint16_t packetId,
                 const std::function<std::string(QuoteSession&, const QuotePacket&)>& body);

    // The clock reply: server date (yyyymmdd), time (hhmmss), trading date, data time. By
    // default the process's clock (pelvar::Clock(), the market's time) read as China time.
    void SetClock(std::function<std::vector<int32_t>()> clock);

    // Test controls. A stalled server keeps its connections but reads nothing and answers
    // nothing (not even keep-alives).
    void SetStalled(bool stalled);
    void DropConnections();
    // Raw bytes to every connection; with thenClose each connection is closed once they are out.
    void SendRawToAll(const std::string& bytes, bool thenClose = false);
    // Ends every session the way the data server does when the account logs in elsewhere:
    // a kick packet with the reason byte (2: another computer). The links stay open.
    void KickOut(uint8_t reason);
    // Damages replies (answers and pushes) of one packet id as described; a new call replaces
    // every setting in force, Hostile::None ends them.
    void SetHostile(const HostileReplies& hostile);
    // Adds a setting beside those in force (another packet id, or another kind after the
    // first's count runs out: the first setting that takes a packet acts on it).
    void AddHostile(const HostileReplies& hostile);
    // Replies damaged so far.
    int HostileCount() const;
    // A flood: every live subscription of the packet id gets `times` pushes in a row; returns
    // how many replies were queued.
    int Flood(uint16_t packetId, int times,
              const std::function<std::string(const QuotePacket&, int)>& body);

    // What happened, for assertions.
    int ConnectionCount() const;
    int AcceptedCount() const;
    // Keep-alive packets answered.
    int PingCount() const;
    int SubscriptionCount(uint16_t packetId) const;
    // Every packet received (requests and cancels; keep-alives are not listed).
    std::vector<QuotePacket> Received() const;

    // A packet as the protocol frames it.
    static std::string Frame(uint16_t packetId, uint32_t tag, uint16_t flags,
                             const std::string& body);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
    uint16_t m_port = 0;
};

// Little-endian body builders for handlers.
class BodyWriter
{
public:
    BodyWriter& U8(uint8_t v);
    BodyWriter& I16(int16_t v);
    BodyWriter& I32(int32_t v);
    BodyWriter& Bytes(const std::string& v);
    // The string form of docs/protocol.md (u16 count, 0xFFFF escape, bytes).
    BodyWriter& String(const std::string& gbk);
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

} // namespace testkit
