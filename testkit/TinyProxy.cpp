#include "testkit/TinyProxy.h"

#include <asio.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <list>
#include <thread>

namespace testkit
{

using asio::ip::tcp;

namespace
{

// Collects 6 bits per character and emits a byte whenever 8 are ready: "YTpi" gives "a:b".
// Decoding stops at the first character outside the table, including the padding, and leftover
// bits are dropped, so "YTo=" gives "a:".
std::string Base64Decode(const std::string& in)
{
    static const std::string table =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in)
    {
        const size_t v = table.find(c);
        if (v == std::string::npos)
            break;
        // Bits already emitted drift out at the top of acc; only the lowest few still matter, so
        // the overflow is harmless.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// The length stays the same, so a position found in the lowered text is valid in the original. The
// lambda takes unsigned char because tolower is undefined for other negative values.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

// Holds the state shared by the accept thread, the client threads and the TinyProxy methods.
class TinyProxy::Impl
{
public:
    // Serves only blocking calls, so it is never run. Being declared first, it is destroyed after
    // the acceptor and the socket list that depend on it.
    asio::io_context m_io;
    tcp::acceptor m_acceptor{m_io};
    std::thread m_acceptThread;
    // Atomic because AcceptLoop and Dial read it without m_lock while Stop clears it.
    std::atomic<bool> m_running{false};

    // Not recursive: Note, Track, CredentialsOk and AuthRequired lock it themselves and must be
    // called without holding it.
    mutable std::mutex m_lock;
    // Threads stay listed after their client has finished, until Stop joins them.
    std::list<std::thread> m_clients;
    // Holds client and target sockets alike, so that Stop can wake any thread blocked on one.
    std::vector<std::shared_ptr<tcp::socket>> m_sockets;
    std::vector<std::string> m_log;
    bool m_auth = false;
    std::string m_user, m_password;

    void AcceptLoop();
    void Serve(std::shared_ptr<tcp::socket> client);
    void Note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_log.push_back(line);
    }
    std::shared_ptr<tcp::socket> Track(std::shared_ptr<tcp::socket> s)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sockets.push_back(s);
        return s;
    }
    bool CredentialsOk(const std::string& user, const std::string& password)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Without required credentials, any pair passes, including an empty one.
        return !m_auth || (user == m_user && password == m_password);
    }
    bool AuthRequired()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_auth;
    }
    std::shared_ptr<tcp::socket> Dial(const std::string& host, uint16_t port);
    void Relay(std::shared_ptr<tcp::socket> a, std::shared_ptr<tcp::socket> b,
               const std::string& firstToB);
};

std::shared_ptr<tcp::socket> TinyProxy::Impl::Dial(const std::string& host, uint16_t port)
{
    // Tracked before connecting, so that Stop's pass over the list can also find a socket still
    // being dialled.
    auto s = Track(std::make_shared<tcp::socket>(m_io));
    asio::error_code ec;
    tcp::resolver resolver(m_io);
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec)
        return nullptr;
    asio::connect(*s, results, ec);
    // A connection completed after Stop began counts as failed; otherwise Relay could start on a
    // socket that Stop had already passed over.
    return ec || !m_running ? nullptr : s;
}

// Copies a to b on the calling thread and b to a on a second one, returning only when both
// directions have ended. firstToB goes out ahead of a's data; it carries the rewritten HTTP
// request and is empty for tunnels.
void TinyProxy::Impl::Relay(std::shared_ptr<tcp::socket> a, std::shared_ptr<tcp::socket> b,
                            const std::string& firstToB)
{
    asio::error_code ec;
    if (!firstToB.empty())
        asio::write(*b, asio::buffer(firstToB), ec);
    // The thread holds its own references to both sockets and uses its own error code, so the two
    // directions share no local state.
    std::thread back(
        [a, b]
        {
            std::array<char, 16384> buf;
            asio::error_code e;
            for (;;)
            {
                const size_t n = b->read_some(asio::buffer(buf), e);
                // The end of the stream arrives as an error from read_some. The last test catches
                // a write that failed after sending part of the data and so returned a nonzero
                // count.
                if (e || !asio::write(*a, asio::buffer(buf.data(), n), e) || e)
                    break;
            }
            // Only the sending side is closed: the peer learns that no more data follows, while
            // the opposite direction can go on.
            a->shutdown(tcp::socket::shutdown_send, e);
        });
    std::array<char, 16384> buf;
    for (;;)
    {
        const size_t n = a->read_some(asio::buffer(buf), ec);
        if (ec || !asio::write(*b, asio::buffer(buf.data(), n), ec) || ec)
            break;
    }
    b->shutdown(tcp::socket::shutdown_send, ec);
    // A thread must be joined before its object is destroyed, or the program terminates.
    back.join();
}

void TinyProxy::Impl::AcceptLoop()
{
    while (m_running)
    {
        auto client = std::make_shared<tcp::socket>(m_io);
        asio::error_code ec;
        m_acceptor.accept(*client, ec);
        // Stop shuts the listening socket down, which makes the blocked accept fail and ends the
        // loop here.
        if (ec)
            return;
        // Called before the lock below is taken, because Track locks the same mutex.
        Track(client);
        std::lock_guard<std::mutex> lock(m_lock);
        m_clients.emplace_back([this, client] { Serve(client); });
    }
}

// Handles one client from its first byte to the end of the relay. 4 and 5 select SOCKS; any other
// byte is taken as the start of an HTTP method. Input that ends early makes it return without an
// answer.
void TinyProxy::Impl::Serve(std::shared_ptr<tcp::socket> c)
{
    asio::error_code ec;
    // Gives either all n bytes or an empty string, so callers detect a short read by the size.
    auto readN = [&](size_t n)
    {
        std::string s(n, '\0');
        asio::read(*c, asio::buffer(s), ec);
        return ec ? std::string() : s;
    };
    // Reads up to a zero byte, which is consumed but not returned, and stops at 512 characters. A
    // read error returns what has arrived so far.
    auto readZ = [&]
    {
        std::string s;
        char ch;
        while (s.size() < 512 && asio::read(*c, asio::buffer(&ch, 1), ec) == 1 && ch)
            s += ch;
        return s;
    };
    const std::string first = readN(1);
    if (first.empty())
        return;

    if (first[0] == 4) // SOCKS4 / SOCKS4A
    {
        // The rest of the fixed part: command, two port bytes and four address bytes.
        const std::string req = readN(7);
        if (req.size() != 7)
            return;
        // The port comes high byte first: 1F 90 gives 8080.
        const uint16_t port = static_cast<uint16_t>((static_cast<uint8_t>(req[1]) << 8) |
                                                    static_cast<uint8_t>(req[2]));
        const uint8_t* ip = reinterpret_cast<const uint8_t*>(req.data() + 3);
        const std::string user = readZ();
        std::string host;
        std::string kind = "socks4";
        // An address 0.0.0.x with x not 0 marks SOCKS4a: the host name follows the user name, so
        // the user must be read first.
        if (ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] != 0)
        {
            host = readZ();
            kind = "socks4a";
        }
        else
            host = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." +
                   std::to_string(ip[2]) + "." + std::to_string(ip[3]);
        // SOCKS4 carries no password, so only the user name is compared.
        bool ok = !AuthRequired() || user == m_user;
        std::shared_ptr<tcp::socket> target = ok ? Dial(host, port) : nullptr;
        // The length is given because the text contains zero bytes. The second byte is 5A for
        // granted and becomes 5B for refused.
        std::string answer("\x00\x5A\0\0\0\0\0\0", 8);
        if (!target)
            answer[1] = 0x5B;
        asio::write(*c, asio::buffer(answer), ec);
        if (!target)
        {
            Note("refused " + kind);
            return;
        }
        Note(kind + " " + host + ":" + std::to_string(port));
        Relay(c, target, "");
        return;
    }

    if (first[0] == 5) // SOCKS5
    {
        const std::string n = readN(1);
        if (n.empty())
            return;
        const std::string methods = readN(static_cast<uint8_t>(n[0]));
        const bool auth = AuthRequired();
        // Method 2 is user name and password, 0 is no authentication. The client must offer
        // exactly the one wanted, or it is answered with FF.
        const char want = auth ? 2 : 0;
        if (methods.find(want) == std::string::npos)
        {
            asio::write(*c, asio::buffer(std::string("\x05\xFF", 2)), ec);
            Note("refused socks5");
            return;
        }
        asio::write(*c, asio::buffer(std::string("\x05", 1) + want), ec);
        if (auth)
        {
            // The login message is version, user length, user, password length and password. The
            // version byte is read only to step past it.
            const std::string ver = readN(1);
            const std::string ulen = readN(1);
            if (ulen.empty())
                return;
            const std::string user = readN(static_cast<uint8_t>(ulen[0]));
            const std::string plen = readN(1);
            if (plen.empty())
                return;
            const std::string password = readN(static_cast<uint8_t>(plen[0]));
            const bool ok = CredentialsOk(user, password);
            // The status is appended as a single character, so the zero for success is really
            // sent.
            asio::write(*c, asio::buffer(std::string("\x01", 1) + (ok ? '\0' : '\x01')), ec);
            if (!ok)
            {
                Note("refused socks5");
                return;
            }
        }
        const std::string req = readN(4);
        if (req.size() != 4)
            return;
        std::string host;
        // Type 1 is a four-byte IPv4 address and type 3 a name with a length byte in front; other
        // types end the connection handling without an answer.
        if (req[3] == 1)
        {
            const std::string a = readN(4);
            if (a.size() != 4)
                return;
            host = std::to_string(static_cast<uint8_t>(a[0])) + "." +
                   std::to_string(static_cast<uint8_t>(a[1])) + "." +
                   std::to_string(static_cast<uint8_t>(a[2])) + "." +
                   std::to_string(static_cast<uint8_t>(a[3]));
        }
        else if (req[3] == 3)
        {
            const std::string len = readN(1);
            if (len.empty())
                return;
            host = readN(static_cast<uint8_t>(len[0]));
        }
        else
            return;
        const std::string p = readN(2);
        if (p.size() != 2)
            return;
        const uint16_t port =
            static_cast<uint16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
        auto target = Dial(host, port);
        std::string answer("\x05\x00\x00\x01\x7f\x00\x00\x01", 8);
        answer += p;
        if (!target)
            answer[1] = 5;
        asio::write(*c, asio::buffer(answer), ec);
        if (!target)
        {
            Note("refused socks5");
            return;
        }
        Note("socks5 " + host + ":" + std::to_string(port));
        Relay(c, target, "");
        return;
    }

    // HTTP: CONNECT or an absolute-form request to forward.
    std::string head = first;
    // Reading one byte at a time stops exactly after the blank line, so a request body or early
    // tunnel data stays in the socket for Relay.
    char ch;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 &&
           asio::read(*c, asio::buffer(&ch, 1), ec) == 1)
        head += ch;
    if (head.find("\r\n\r\n") == std::string::npos)
        return;
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return;
    const std::string method = head.substr(0, sp1);
    std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);

    if (AuthRequired())
    {
        std::string given;
        // The header name is searched in the lowered text, but the value is cut from the original
        // because Base64 is case-sensitive. The leading line break in the pattern ties the match
        // to the start of a header line.
        const std::string lower = Lower(head);
        const size_t at = lower.find("\r\nproxy-authorization: basic ");
        if (at != std::string::npos)
        {
            const size_t start = at + std::strlen("\r\nproxy-authorization: basic ");
            given = Base64Decode(head.substr(start, head.find("\r\n", start) - start));
        }
        // The first colon separates the two, so a password may contain colons: "a:b:c" is user "a"
        // with password "b:c". A missing header leaves given empty and is refused.
        const size_t colon = given.find(':');
        if (colon == std::string::npos ||
            !CredentialsOk(given.substr(0, colon), given.substr(colon + 1)))
        {
            // Logged before answering: the client's retry may otherwise be logged first.
            Note(method == "CONNECT" ? "refused connect" : "refused http");
            asio::write(*c,
                        asio::buffer(std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                                 "Proxy-Authenticate: Basic realm=\"tiny\"\r\n"
                                                 "Content-Length: 0\r\nConnection: close\r\n\r\n")),
                        ec);
            return;
        }
    }

    if (method == "CONNECT")
    {
        const size_t colon = target.rfind(':');
        if (colon == std::string::npos)
            return;
        const std::string host = target.substr(0, colon);
        const uint16_t port = static_cast<uint16_t>(std::atoi(target.c_str() + colon + 1));
        auto t = Dial(host, port);
        if (!t)
        {
            asio::write(*c, asio::buffer(std::string("HTTP/1.1 502 Bad Gateway\r\n\r\n")), ec);
            Note("refused connect");
            return;
        }
        // Must be sent before Relay starts, so that it reaches the client ahead of the target's
        // bytes.
        asio::write(*c, asio::buffer(std::string("HTTP/1.1 200 Connection established\r\n\r\n")),
                    ec);
        Note("connect " + host + ":" + std::to_string(port));
        Relay(c, t, "");
        return;
    }

    // http://host[:port]/path -> path, with the connection closed after the answer.
    if (target.rfind("http://", 0) != 0)
        return;
    const std::string rest = target.substr(7);
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    const uint16_t port = colon == std::string::npos
                              ? 80
                              : static_cast<uint16_t>(std::atoi(authority.c_str() + colon + 1));
    auto t = Dial(host, port);
    if (!t)
    {
        asio::write(
            *c, asio::buffer(std::string("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")),
            ec);
        Note("refused http");
        return;
    }
    std::string forwarded =
        method + " " + path + head.substr(sp2, head.find("\r\n") - sp2) + "\r\n";
    size_t pos = head.find("\r\n") + 2;
    while (pos < head.size())
    {
        // The head is known to end with a blank line, so each search finds a line end and the
        // empty line stops the loop.
        const size_t end = head.find("\r\n", pos);
        const std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty())
            break;
        const std::string l = Lower(line);
        // These headers concern the link between client and proxy. Dropping them keeps the proxy
        // credentials from the target and leaves the Connection header added below as the only
        // one.
        if (l.rfind("proxy-", 0) == 0 || l.rfind("connection:", 0) == 0 ||
            l.rfind("keep-alive", 0) == 0)
            continue;
        forwarded += line + "\r\n";
    }
    // Asks the target to close after its answer; that end of stream finishes the backward half of
    // Relay.
    forwarded += "Connection: close\r\n\r\n";
    Note("http " + host + ":" + std::to_string(port));
    Relay(c, t, forwarded);
}

TinyProxy::TinyProxy() : m_impl(std::make_unique<Impl>()) {}

TinyProxy::~TinyProxy()
{
    Stop();
}

// Can be called while running; the next check uses the new pair. Nothing here turns the
// requirement off again.
void TinyProxy::RequireCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_auth = true;
    m_impl->m_user = user;
    m_impl->m_password = password;
}

bool TinyProxy::Start(uint16_t port)
{
    asio::error_code ec;
    const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
    m_impl->m_acceptor.open(ep.protocol(), ec);
    if (!ec)
        m_impl->m_acceptor.bind(ep, ec);
    if (!ec)
        m_impl->m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return false;
    // With port 0 the system picks a free port, so the real one is read back from the acceptor.
    m_port = m_impl->m_acceptor.local_endpoint().port();
    // Set before the thread starts, since AcceptLoop tests it first and would otherwise return at
    // once.
    m_impl->m_running = true;
    m_impl->m_acceptThread = std::thread([this] { m_impl->AcceptLoop(); });
    return true;
}

void TinyProxy::Stop()
{
    // The exchange lets one call do the work; a repeated call, or one without a successful Start,
    // returns here.
    if (!m_impl->m_running.exchange(false))
        return;
    asio::error_code ec;
    // Shutting a socket down wakes a thread blocked on it; closing waits until nobody uses it.
    ::shutdown(m_impl->m_acceptor.native_handle(), SHUT_RDWR);
    // Once the accept thread has ended, no client can be added, so the list swapped out below is
    // complete.
    m_impl->m_acceptThread.join();
    m_impl->m_acceptor.close(ec);
    std::list<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(m_impl->m_lock);
        for (auto& s : m_impl->m_sockets)
            if (s->is_open())
                ::shutdown(s->native_handle(), SHUT_RDWR);
        clients.swap(m_impl->m_clients);
    }
    // Joined without the lock, because client threads may still need it for Note or Track before
    // they can end.
    for (auto& t : clients)
        t.join();
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    m_impl->m_sockets.clear();
}

std::vector<std::string> TinyProxy::Log() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_log;
}

} // namespace testkit
