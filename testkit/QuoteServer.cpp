/*
 * Runs a TCP server on the loopback address that speaks the framed packet protocol of
 * PacketHead.h, with one io thread for its socket work. A session cuts the received bytes into
 * packets and hands them to Impl::Received, which records them and runs the registered handler on
 * the io thread. The handler answers through Reply, where a hostile setting may spoil the bytes,
 * and the result joins the session's write queue. Requests kept with Subscribe are answered again,
 * under their own tag, by Push and PushEach from the caller's thread. The server's shared state
 * sits behind m_lock, which is released before handlers, body callbacks and session calls that
 * could take it again.
 */
#include "testkit/QuoteServer.h"
#include "testkit/MarketClock.h"

#include "platform/wqc/PacketHead.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <optional>

#include <deque>
#include <future>
#include <iostream>
#include <set>

namespace testkit
{

using asio::ip::tcp;

class SessionImpl;

// Shared by the threads that call QuoteServer and the io thread. Sockets and write queues are
// touched on the io thread only; other threads reach them through asio::post.
class QuoteServer::Impl
{
public:
    Impl() : m_acceptor(m_io) {}

    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
    // Keeps run() from returning while no operation is pending. Stop releases it so that the
    // thread can end.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;

    mutable std::mutex m_lock; // guards everything below
    std::map<uint16_t, QuoteHandler> m_handlers;
    // One owner of each open session; its pending callbacks are the others, so a session erased
    // here lives until they have finished.
    std::set<std::shared_ptr<SessionImpl>> m_sessions;
    std::vector<QuotePacket> m_received;
    // Empty means that the clock packet is answered with the current China time.
    std::function<std::vector<int32_t>()> m_clock;
    bool m_stalled = false;
    // Searched in order, and the first setting that matches decides. A used-up one stays in the
    // list with count 0 and matches nothing.
    std::vector<HostileReplies> m_hostile;
    uint32_t m_random = 1;
    // Replies spoiled plus requests taken from their handlers.
    int m_damaged = 0;
    int m_accepted = 0;
    int m_pings = 0;

    void Accept();
    void Received(const std::shared_ptr<SessionImpl>& s, QuotePacket packet);
    void Closed(const std::shared_ptr<SessionImpl>& s);
    // The bytes to send for a reply when the hostile setting takes it (closeAfter: the link
    // then goes); false for a reply sent as it is.
    bool Damage(const QuotePacket& request, const std::string& body, std::string& bytes,
                bool& closeAfter, int& trickleMs);
    // The kind of a setting that acts on this request instead of its handler (Hostile::None:
    // the handler runs); m_lock held.
    Hostile TakeRequest(const QuotePacket& request, uint8_t& kickReason);
    // The next byte of the seeded sequence (xorshift32: the same seed, the same bytes); m_lock
    // held.
    char NextRandom();
    // A copy, so that callers can work on the sessions without m_lock: Shut ends in Closed, which
    // takes it.
    std::set<std::shared_ptr<SessionImpl>> Sessions() const;
};

namespace
{

// Splits the kinds between two places: these act in Received before a handler runs, the others in
// Damage when a reply is made.
bool HostileActsOnRequest(Hostile kind)
{
    return kind == Hostile::Stall || kind == Hostile::DropAll || kind == Hostile::Kick;
}

// A setting's packetId 0 stands for any packet. Both callers hold m_lock, since the count they
// test here is lowered by them afterwards.
bool HostileTakes(const HostileReplies& h, uint16_t packetId, bool request)
{
    return h.kind != Hostile::None && HostileActsOnRequest(h.kind) == request && h.count > 0 &&
           (h.packetId == 0 || h.packetId == packetId);
}

} // namespace

// One connection. Each asynchronous callback holds a shared_ptr to it, so the object outlives its
// pending operations. Reply, SendRaw, Close and CloseAfterWrites may be called from any thread
// because they post their socket work.
class SessionImpl : public QuoteSession, public std::enable_shared_from_this<SessionImpl>
{
public:
    SessionImpl(QuoteServer::Impl& server, tcp::socket socket)
        : m_server(server), m_socket(std::move(socket))
    {
    }

    void Begin() { Read(); }

    void Reply(const QuotePacket& request, const std::string& body) override
    {
        // Once a hostile reply closes the link, nothing more goes out on it (a handler that
        // sends several chunks goes on calling).
        if (m_dropRest)
            return;
        std::string bytes;
        bool closeAfter = false;
        int trickleMs = 0;
        // Damage returns true with empty bytes for a dropped reply: then nothing is sent and only
        // the close below takes effect.
        if (!m_server.Damage(request, body, bytes, closeAfter, trickleMs))
            bytes = QuoteServer::Frame(request.packetId, request.tag, wqc::kHeadFlagReply, body);
        if (trickleMs > 0)
            Trickle(std::make_shared<const std::string>(std::move(bytes)), 0, trickleMs);
        else if (!bytes.empty())
            SendRaw(bytes);
        // The bytes were posted before the close, so they are already in the queue when the io
        // thread sees the close flag.
        if (closeAfter)
        {
            m_dropRest = true;
            CloseAfterWrites();
        }
    }

    // Sends byte `at` of the bytes, then the next one `ms` later, until all are out or the
    // link is gone.
    void Trickle(std::shared_ptr<const std::string> bytes, size_t at, int ms)
    {
        if (at >= bytes->size() || m_dropRest)
            return;
        // Each byte is a write of its own: a frame of 100 bytes at 5 ms takes about half a second.
        SendRaw(bytes->substr(at, 1));
        auto timer = std::make_shared<asio::steady_timer>(m_server.m_io);
        timer->expires_after(std::chrono::milliseconds(ms));
        // The callback holds the timer itself; without that the timer would be destroyed on return
        // and its wait cancelled.
        timer->async_wait(
            [self = shared_from_this(), timer, bytes, at, ms](asio::error_code ec)
            {
                if (!ec && self->m_socket.is_open())
                    self->Trickle(bytes, at + 1, ms);
            });
    }

    // Keeps the request for later pushes. The tag is the key, so a second request with the same
    // tag replaces the first.
    void Subscribe(const QuotePacket& request) override
    {
        std::lock_guard<std::mutex> lock(m_subLock);
        m_subs[request.tag] = request;
    }

    // Queues the bytes on the io thread as they are, past Damage and m_dropRest. The lambda owns a
    // copy, so the caller's string may go at once.
    void SendRaw(const std::string& bytes) override
    {
        asio::post(m_server.m_io,
                   [self = shared_from_this(), bytes]
                   {
                       if (!self->m_socket.is_open())
                           return;
                       self->m_out.push_back(bytes);
                       // Starts a write only when the queue was empty. Otherwise WriteNext is
                       // already running and will reach these bytes; two async_write calls on one
                       // socket must not overlap.
                       if (self->m_out.size() == 1)
                           self->WriteNext();
                   });
    }

    void Close() override
    {
        asio::post(m_server.m_io, [self = shared_from_this()] { self->Shut(); });
    }

    // Closes at once when nothing is queued, else WriteNext closes after the last queued bytes.
    // Bytes queued before that point still go out.
    void CloseAfterWrites() override
    {
        asio::post(m_server.m_io,
                   [self = shared_from_this()]
                   {
                       self->m_closeWhenDrained = true;
                       if (self->m_out.empty())
                           self->Shut();
                   });
    }

    // Runs on the io thread. Closing makes the pending read and write end with an error, and their
    // callbacks call Shut again; the is_open test makes those calls do nothing.
    void Shut()
    {
        if (!m_socket.is_open())
            return;
        asio::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
        m_server.Closed(shared_from_this());
    }

    void Unsubscribe(uint32_t tag)
    {
        std::lock_guard<std::mutex> lock(m_subLock);
        m_subs.erase(tag);
    }

    // Returns copies in tag order, so the caller can build and send replies without holding
    // m_subLock.
    std::vector<QuotePacket> Subscriptions(uint16_t packetId)
    {
        std::lock_guard<std::mutex> lock(m_subLock);
        std::vector<QuotePacket> out;
        for (auto& [tag, p] : m_subs)
            if (p.packetId == packetId)
                out.push_back(p);
        return out;
    }

private:
    // One read is outstanding at a time: m_chunk is copied to m_in before the next read may
    // overwrite it.
    void Read()
    {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_chunk),
                                 [self](asio::error_code ec, size_t n)
                                 {
                                     if (ec)
                                     {
                                         self->Shut();
                                         return;
                                     }
                                     {
                                         std::lock_guard<std::mutex> lock(self->m_server.m_lock);
                                         // Starting a read under m_lock does not lock twice, since
                                         // async_read_some never runs its callback from within the
                                         // call.
                                         if (self->m_server.m_stalled)
                                         {
                                             self->Read(); // swallowed unseen
                                             return;
                                         }
                                     }
                                     self->m_in.append(self->m_chunk.data(), n);
                                     if (!self->Parse())
                                     {
                                         self->Shut();
                                         return;
                                     }
                                     self->Read();
                                 });
    }

    // Takes every whole packet; false when the stream is broken.
    bool Parse()
    {
        // m_in may end in the middle of a packet: with less than a head, or a head whose body is
        // incomplete, the bytes stay for the next read to complete. One read may also bring
        // several packets, hence the loop.
        while (m_in.size() >= wqc::kHeadSize)
        {
            wqc::PacketHead head;
            const wqc::HeadError error =
                wqc::DecodeHead(reinterpret_cast<const BYTE*>(m_in.data()), head);
            if (error != wqc::HeadError::None)
            {
                std::cerr << "quoteserver: " << wqc::HeadErrorText(error) << ", closing\n";
                return false;
            }
            // The loop condition keeps this subtraction from wrapping below zero.
            if (m_in.size() - wqc::kHeadSize < head.bodyLength)
                return true;
            QuotePacket p;
            p.packetId = head.packetId;
            p.tag = head.tag;
            p.flags = head.flags;
            p.body = m_in.substr(wqc::kHeadSize, head.bodyLength);
            m_in.erase(0, wqc::kHeadSize + head.bodyLength);
            // Pings are answered here: they reach neither the received list nor a handler, and a
            // hostile setting does not touch their answer.
            if (p.packetId == 0 && (p.flags & wqc::kHeadFlagPing))
            {
                {
                    std::lock_guard<std::mutex> lock(m_server.m_lock);
                    ++m_server.m_pings;
                }
                SendRaw(QuoteServer::Frame(0, 0, wqc::kHeadFlagReply | wqc::kHeadFlagPing, ""));
                continue;
            }
            // The cancel ends the pushes for this tag, then still goes to Received, which records
            // it and runs no handler.
            if (p.flags & wqc::kHeadFlagCancel)
                Unsubscribe(p.tag);
            m_server.Received(shared_from_this(), std::move(p));
        }
        return true;
    }

    void WriteNext()
    {
        auto self = shared_from_this();
        // The buffer points into the front element. A deque keeps references to its elements valid
        // on push_back, so SendRaw can queue more meanwhile; the element is popped only after its
        // write has finished.
        asio::async_write(m_socket, asio::buffer(m_out.front()),
                          [self](asio::error_code ec, size_t)
                          {
                              if (ec)
                              {
                                  self->Shut();
                                  return;
                              }
                              self->m_out.pop_front();
                              if (!self->m_out.empty())
                                  self->WriteNext();
                              else if (self->m_closeWhenDrained)
                                  self->Shut();
                          });
    }

    QuoteServer::Impl& m_server;
    tcp::socket m_socket;
    std::array<char, 65536> m_chunk;
    // Bytes received but not yet cut into packets.
    std::string m_in;
    // The front element is the one being written; io thread only.
    std::deque<std::string> m_out;
    bool m_closeWhenDrained = false;
    // Atomic because Reply sets and reads it on a pushing thread while Trickle reads it on the io
    // thread.
    std::atomic<bool> m_dropRest{false};
    // Guards m_subs, which handlers change on the io thread while pushes read it from other
    // threads.
    std::mutex m_subLock;
    std::map<uint32_t, QuotePacket> m_subs;
};

// Takes one connection and then calls itself for the next. Stop closes the acceptor, which ends
// the wait with an error and so the chain.
void QuoteServer::Impl::Accept()
{
    m_acceptor.async_accept(
        [this](asio::error_code ec, tcp::socket socket)
        {
            if (ec)
                return; // closed
            // Replies go out as they are made: a page and its rows are two writes, and the
            // second one held back until the client acknowledged the first (the client delays
            // its acknowledgements) made every list page wait some 40 ms.
            asio::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            auto s = std::make_shared<SessionImpl>(*this, std::move(socket));
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Entered before reading begins, so that a Closed from the first read finds the
                // session to erase.
                m_sessions.insert(s);
                ++m_accepted;
            }
            s->Begin();
            Accept();
        });
}

// Records the packet first, so Received() also shows cancels and requests that a hostile setting
// takes. For Stall nothing more happens: the request stays unanswered.
void QuoteServer::Impl::Received(const std::shared_ptr<SessionImpl>& s, QuotePacket packet)
{
    QuoteHandler handler;
    Hostile act = Hostile::None;
    uint8_t kickReason = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_received.push_back(packet);
        if (packet.flags & wqc::kHeadFlagCancel)
            return;
        act = TakeRequest(packet, kickReason);
        auto it = m_handlers.find(packet.packetId);
        // The handler is copied and called after the lock is released: its Reply goes through
        // Damage, which takes m_lock, and a std::mutex cannot be locked twice by one thread.
        if (act == Hostile::None && it != m_handlers.end())
            handler = it->second;
    }
    // DropAll and Kick reach every open session, not only the one that sent the request.
    if (act == Hostile::DropAll)
        for (const auto& session : Sessions())
            session->Close();
    else if (act == Hostile::Kick)
        for (const auto& session : Sessions())
            session->SendRaw(QuoteServer::Frame(0, 0, wqc::kHeadFlagKick,
                                                std::string(1, static_cast<char>(kickReason))));
    if (handler)
        handler(*s, packet);
}

Hostile QuoteServer::Impl::TakeRequest(const QuotePacket& request, uint8_t& kickReason)
{
    for (HostileReplies& h : m_hostile)
    {
        if (!HostileTakes(h, request.packetId, true))
            continue;
        // With pass 2 and count 1 the first two matching requests go to their handler, the third
        // is taken, and later ones no longer match. A pass ends the search, so later settings do
        // not see that request.
        if (h.pass > 0)
        {
            --h.pass;
            return Hostile::None;
        }
        --h.count;
        ++m_damaged;
        kickReason = h.kickReason;
        return h.kind;
    }
    return Hostile::None;
}

char QuoteServer::Impl::NextRandom()
{
    // Xorshift never leaves zero, so zero is replaced. From state 1 the three steps give 0x2001,
    // 0x2001 and 0x42021, and the byte returned is 0x21.
    if (m_random == 0)
        m_random = 1;
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    return static_cast<char>(m_random & 0xFF);
}

std::set<std::shared_ptr<SessionImpl>> QuoteServer::Impl::Sessions() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sessions;
}

// Runs for each reply made through Reply, pushes included. Only the first matching setting is
// applied, and its pass count lets replies through untouched before its count starts to fall.
bool QuoteServer::Impl::Damage(const QuotePacket& request, const std::string& body,
                               std::string& bytes, bool& closeAfter, int& trickleMs)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = std::find_if(m_hostile.begin(), m_hostile.end(),
                                    [&](const HostileReplies& each)
                                    { return HostileTakes(each, request.packetId, false); });
    if (found == m_hostile.end())
        return false;
    HostileReplies& h = *found;
    if (h.pass > 0)
    {
        --h.pass;
        return false;
    }
    --h.count;
    ++m_damaged;
    const auto frame = [&](const std::string& b)
    { return QuoteServer::Frame(request.packetId, request.tag, wqc::kHeadFlagReply, b); };
    // The head's length field sits in bytes 4-7 and takes part in the head's check word.
    const auto withLength = [&](uint32_t length)
    {
        // Encoding the head anew with the false length gives it a matching check word, so the
        // length is the only thing wrong with the frame.
        wqc::PacketHead head;
        head.packetId = request.packetId;
        head.tag = request.tag;
        head.flags = wqc::kHeadFlagReply;
        head.bodyLength = length;
        BYTE raw[wqc::kHeadSize];
        wqc::EncodeHead(raw, head);
        return std::string(reinterpret_cast<const char*>(raw), wqc::kHeadSize) + body;
    };
    switch (h.kind)
    {
    case Hostile::CutFrame:
        // The head promises the whole body but half of it follows: for 100 bytes the client gets
        // the head and 50 bytes, then the link closes.
        bytes = frame(body).substr(0, wqc::kHeadSize + body.size() / 2);
        closeAfter = true;
        break;
    case Hostile::LengthPastFrame:
        // The head announces 64 bytes more than are sent, so a client that waits for them takes
        // the start of the next frame as body.
        bytes = withLength(static_cast<uint32_t>(body.size()) + 64);
        break;
    case Hostile::LengthPastCap:
        bytes = withLength(static_cast<uint32_t>(wqc::kMaxBodyLength) + 1);
        break;
    case Hostile::ShortBody:
        // Unlike CutFrame, the head matches the halved body: the frame is whole and the loss shows
        // only when the body is decoded.
        bytes = frame(body.substr(0, body.size() / 2));
        break;
    case Hostile::ForeignGoods:
    {
        // Writes goodsId over the first four bytes, low byte first: 0x01020304 becomes 04 03 02
        // 01. A shorter body is overwritten only as far as it goes.
        std::string b = body;
        for (size_t i = 0; i < 4 && i < b.size(); ++i)
            b[i] = static_cast<char>((h.goodsId >> (8 * i)) & 0xFF);
        bytes = frame(b);
        break;
    }
    case Hostile::RandomBytes:
    {
        // The head stays correct and the length is kept; only the content is random.
        std::string b(body.size(), '\0');
        for (char& c : b)
            c = NextRandom();
        bytes = frame(b);
        break;
    }
    case Hostile::Drop:
        closeAfter = true;
        break;
    case Hostile::Trickle:
        bytes = frame(body);
        // At least 1, because Reply takes 0 as no trickling and would send the frame whole.
        trickleMs = std::max(1, h.trickleMs);
        break;
    case Hostile::Flood:
    {
        // The copies are complete frames with the same tag, joined into one write.
        const std::string one = frame(body);
        const int times = std::max(1, h.floodTimes);
        bytes.reserve(one.size() * static_cast<size_t>(times));
        for (int i = 0; i < times; ++i)
            bytes += one;
        break;
    }
    case Hostile::Garbage:
        // No head at all: the client meets random bytes where it expects the next frame.
        bytes.resize(static_cast<size_t>(std::max(1, h.garbageBytes)));
        for (char& c : bytes)
            c = NextRandom();
        break;
    // HostileTakes has already ruled these kinds out for replies; they are listed to cover the
    // whole enum.
    case Hostile::Stall:
    case Hostile::DropAll:
    case Hostile::Kick:
    case Hostile::None:
        return false;
    }
    return true;
}

void QuoteServer::Impl::Closed(const std::shared_ptr<SessionImpl>& s)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_sessions.erase(s);
}

// Registers the built-in answers. Handle replaces an earlier entry, so a test can put its own
// handler on these packet ids.
QuoteServer::QuoteServer() : m_impl(std::make_unique<Impl>())
{
    Handle(kEchoPacket, [](QuoteSession& s, const QuotePacket& p) { s.Reply(p, p.body); });
    Handle(kSubscribePacket,
           [](QuoteSession& s, const QuotePacket& p)
           {
               s.Subscribe(p);
               s.Reply(p, p.body);
           });
    Handle(kClockPacket,
           [this](QuoteSession& s, const QuotePacket& p)
           {
               std::function<std::vector<int32_t>()> clock;
               {
                   std::lock_guard<std::mutex> lock(m_impl->m_lock);
                   // Copied so that the clock function runs without m_lock and may call the server
                   // itself.
                   clock = m_impl->m_clock;
               }
               std::vector<int32_t> v;
               if (clock)
                   v = clock();
               else
               {
                   uint32_t date = 0;
                   uint32_t time = 0;
                   ChinaNow(date, time);
                   v = {static_cast<int32_t>(date), static_cast<int32_t>(time),
                        static_cast<int32_t>(date), static_cast<int32_t>(time)};
               }
               // The reply has exactly four values: a shorter clock result is filled up with
               // zeros, a longer one cut.
               v.resize(4);
               BodyWriter w;
               for (int32_t x : v)
                   w.I32(x);
               s.Reply(p, w.Data());
           });
}

// The io thread uses m_impl, so it must be joined before the members are destroyed.
QuoteServer::~QuoteServer()
{
    Stop();
}

void QuoteServer::Handle(uint16_t packetId, QuoteHandler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_handlers[packetId] = std::move(handler);
}

// Port 0 lets the system choose a free port, which m_port then holds. On a running server the call
// returns true and ignores the port. On failure the acceptor is closed again, so Start can be
// retried.
bool QuoteServer::Start(uint16_t port)
{
    if (m_impl->m_thread.joinable())
        return true;
    asio::error_code ec;
    const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
    m_impl->m_acceptor.open(ep.protocol(), ec);
    if (!ec)
        m_impl->m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_impl->m_acceptor.bind(ep, ec);
    if (!ec)
        m_impl->m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
    {
        std::cerr << "quoteserver: cannot listen on port " << port << ": " << ec.message() << "\n";
        asio::error_code ignored;
        m_impl->m_acceptor.close(ignored);
        return false;
    }
    m_port = m_impl->m_acceptor.local_endpoint().port();
    // After an earlier Stop the context is in its stopped state, and run() would return at once
    // without this.
    m_impl->m_io.restart();
    m_impl->m_work.emplace(m_impl->m_io.get_executor());
    // The first accept is set up before the thread exists, so no two threads touch the acceptor.
    m_impl->Accept();
    m_impl->m_thread = std::thread([this] { m_impl->m_io.run(); });
    return true;
}

// Closes on the io thread, then releases the work guard, then joins: run() returns once the
// cancelled operations have ended. Not to be called from a handler, because the io thread would
// then join itself. Handlers, settings and counters remain for the next Start.
void QuoteServer::Stop()
{
    if (!m_impl->m_thread.joinable())
        return;
    asio::post(m_impl->m_io,
               [this]
               {
                   asio::error_code ec;
                   m_impl->m_acceptor.close(ec);
                   // A copy, since Shut calls Closed, which takes m_lock and erases from
                   // m_sessions.
                   std::set<std::shared_ptr<SessionImpl>> sessions;
                   {
                       std::lock_guard<std::mutex> lock(m_impl->m_lock);
                       sessions = m_impl->m_sessions;
                   }
                   for (auto& s : sessions)
                       s->Shut();
               });
    m_impl->m_work.reset();
    m_impl->m_thread.join();
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_sessions.clear();
}

int QuoteServer::Push(uint16_t packetId, const std::function<std::string(const QuotePacket&)>& body)
{
    return PushEach(packetId, [&](QuoteSession&, const QuotePacket& p) { return body(p); });
}

// Calls body on the caller's thread for each kept request of the packet id and replies under that
// request's tag. The result counts replies handed to Reply, including those a hostile setting then
// spoils or drops.
int QuoteServer::PushEach(uint16_t packetId,
                          const std::function<std::string(QuoteSession&, const QuotePacket&)>& body)
{
    std::set<std::shared_ptr<SessionImpl>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_impl->m_lock);
        sessions = m_impl->m_sessions;
    }
    int n = 0;
    for (auto& s : sessions)
        for (const QuotePacket& p : s->Subscriptions(packetId))
        {
            const std::string b = body(*s, p);
            // An empty body means nothing to send for this request, and it is not counted.
            if (b.empty())
                continue;
            s->Reply(p, b);
            ++n;
        }
    return n;
}

// Passing an empty function brings the China time back.
void QuoteServer::SetClock(std::function<std::vector<int32_t>()> clock)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_clock = std::move(clock);
}

// While stalled, incoming bytes are thrown away, not kept for later, and pings go unanswered.
// Connections stay open and pushes still go out.
void QuoteServer::SetStalled(bool stalled)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_stalled = stalled;
}

// Only posts the closes, so ConnectionCount may still show the sessions right after the return.
void QuoteServer::DropConnections()
{
    std::set<std::shared_ptr<SessionImpl>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_impl->m_lock);
        sessions = m_impl->m_sessions;
    }
    for (auto& s : sessions)
        s->Close();
}

// The bytes go out exactly as given, without a head added and without Damage. With thenClose each
// link closes after its queue has drained.
void QuoteServer::SendRawToAll(const std::string& bytes, bool thenClose)
{
    std::set<std::shared_ptr<SessionImpl>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_impl->m_lock);
        sessions = m_impl->m_sessions;
    }
    for (auto& s : sessions)
    {
        s->SendRaw(bytes);
        if (thenClose)
            s->CloseAfterWrites();
    }
}

// Sends the notice only; the links stay open on this side.
void QuoteServer::KickOut(uint8_t reason)
{
    SendRawToAll(Frame(0, 0, wqc::kHeadFlagKick, std::string(1, static_cast<char>(reason))));
}

// Replaces the whole list and restarts the random sequence; kind None therefore switches the
// damage off. HostileCount keeps its total.
void QuoteServer::SetHostile(const HostileReplies& hostile)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_hostile.assign(1, hostile);
    m_impl->m_random = hostile.seed ? hostile.seed : 1;
}

void QuoteServer::AddHostile(const HostileReplies& hostile)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    // Only the first setting seeds the sequence; one added later leaves it running and is tried
    // after those before it.
    if (m_impl->m_hostile.empty())
        m_impl->m_random = hostile.seed ? hostile.seed : 1;
    m_impl->m_hostile.push_back(hostile);
}

// Reads mode[:id[,id...]][@pass][*count]. For example "short:23239,21239@2*3" appends two
// ShortBody settings, each with a pass of 2 and a count of 3 of its own. On failure error is set
// and settings is left as it was.
bool ParseHostileOption(const std::string& text, std::vector<HostileReplies>& settings,
                        std::string& error)
{
    static const std::pair<const char*, Hostile> kModes[] = {
        {"cut", Hostile::CutFrame},
        {"lengthpast", Hostile::LengthPastFrame},
        {"lengthcap", Hostile::LengthPastCap},
        {"short", Hostile::ShortBody},
        {"foreign", Hostile::ForeignGoods},
        {"random", Hostile::RandomBytes},
        {"drop", Hostile::Drop},
        {"trickle", Hostile::Trickle},
        {"flood", Hostile::Flood},
        {"garbage", Hostile::Garbage},
        {"stall", Hostile::Stall},
        {"dropall", Hostile::DropAll},
        {"kick", Hostile::Kick},
    };
    // A whole number from `from` to the first of `stops` (or the end), within [low, high].
    const auto number = [&](size_t from, const char* stops, long low, long high, long& value,
                            size_t& end, const char* what)
    {
        // An empty stops string finds nothing, so the number then runs to the end of the text.
        end = text.find_first_of(stops, from);
        if (end == std::string::npos)
            end = text.size();
        const std::string digits = text.substr(from, end - from);
        // Nine digits at most keep std::stol within range even where long has 32 bits; signs and
        // spaces are refused too.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
        {
            error = std::string("bad ") + what + " \"" + digits + "\"";
            return false;
        }
        value = std::stol(digits);
        if (value < low || value > high)
        {
            error = std::string(what) + " " + digits + " out of range";
            return false;
        }
        return true;
    };

    size_t end = text.find_first_of(":@*");
    if (end == std::string::npos)
        end = text.size();
    const std::string mode = text.substr(0, end);
    const auto found = std::find_if(std::begin(kModes), std::end(kModes),
                                    [&](const auto& m) { return mode == m.first; });
    if (found == std::end(kModes))
    {
        error = "unknown mode \"" + mode + "\"";
        return false;
    }
    std::vector<uint16_t> packets;
    long pass = 0;
    long count = 1;
    size_t at = end;
    if (at < text.size() && text[at] == ':')
    {
        do
        {
            long id = 0;
            // Each id starts after its ':' or ',', so "short:" fails with an empty packet id.
            if (!number(at + 1, ",@*", 1, 65535, id, end, "packet id"))
                return false;
            packets.push_back(static_cast<uint16_t>(id));
            at = end;
        } while (at < text.size() && text[at] == ',');
    }
    if (at < text.size() && text[at] == '@')
    {
        if (!number(at + 1, "*", 0, 1000000, pass, end, "pass"))
            return false;
        at = end;
    }
    // The count comes last and runs to the end of the text: "drop*2@3" fails with the bad count
    // "2@3".
    if (at < text.size() && text[at] == '*')
    {
        if (!number(at + 1, "", 1, 1000000, count, end, "count"))
            return false;
        at = end;
    }
    if (at != text.size())
    {
        error = "unexpected \"" + text.substr(at) + "\"";
        return false;
    }
    // Without ids one setting with packetId 0 is made, which matches any packet.
    if (packets.empty())
        packets.push_back(0);
    for (uint16_t id : packets)
    {
        HostileReplies h;
        h.packetId = id;
        h.kind = found->second;
        h.pass = static_cast<int>(pass);
        h.count = static_cast<int>(count);
        settings.push_back(h);
    }
    return true;
}

int QuoteServer::HostileCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_damaged;
}

// Pushes times rounds, giving body the round's index so that the replies can differ. The result is
// the sum over the rounds: 10 rounds to 3 kept requests give 30 if no body is empty.
int QuoteServer::Flood(uint16_t packetId, int times,
                       const std::function<std::string(const QuotePacket&, int)>& body)
{
    int n = 0;
    for (int i = 0; i < times; ++i)
        n += Push(packetId, [&](const QuotePacket& p) { return body(p, i); });
    return n;
}

int QuoteServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return static_cast<int>(m_impl->m_sessions.size());
}

// Counts closed connections too, so a client's reconnect shows here even when ConnectionCount is
// back at its old value.
int QuoteServer::AcceptedCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_accepted;
}

int QuoteServer::PingCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_pings;
}

// Adds up the kept requests of open sessions; those of a closed connection are gone with it.
int QuoteServer::SubscriptionCount(uint16_t packetId) const
{
    std::set<std::shared_ptr<SessionImpl>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_impl->m_lock);
        sessions = m_impl->m_sessions;
    }
    int n = 0;
    for (auto& s : sessions)
        n += static_cast<int>(s->Subscriptions(packetId).size());
    return n;
}

// A copy in order of arrival. Pings and whatever came in while stalled are not in it.
std::vector<QuotePacket> QuoteServer::Received() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_received;
}

std::string QuoteServer::Frame(uint16_t packetId, uint32_t tag, uint16_t flags,
                               const std::string& body)
{
    wqc::PacketHead head;
    head.packetId = packetId;
    head.tag = tag;
    head.flags = flags;
    head.bodyLength = static_cast<DWORD>(body.size());
    BYTE bytes[wqc::kHeadSize];
    wqc::EncodeHead(bytes, head);
    return std::string(reinterpret_cast<const char*>(bytes), wqc::kHeadSize) + body;
}

BodyWriter& BodyWriter::U8(uint8_t v)
{
    m_data += static_cast<char>(v);
    return *this;
}

// Low byte first whatever the host's byte order: -165 is 0xFF5B and goes out as 5B FF.
BodyWriter& BodyWriter::I16(int16_t v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    m_data += static_cast<char>(u & 0xFF);
    m_data += static_cast<char>(u >> 8);
    return *this;
}

BodyWriter& BodyWriter::I32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_data += static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
}

BodyWriter& BodyWriter::Bytes(const std::string& v)
{
    m_data += v;
    return *this;
}

BodyWriter& BodyWriter::String(const std::string& gbk)
{
    // Lengths count bytes, not characters. 65534 still fits the short form as FE FF; from 65535
    // on, FF FF marks that a 32-bit length follows.
    if (gbk.size() < 0xFFFF)
        I16(static_cast<int16_t>(gbk.size()));
    else
    {
        I16(-1);
        I32(static_cast<int32_t>(gbk.size()));
    }
    m_data += gbk;
    return *this;
}

} // namespace testkit
