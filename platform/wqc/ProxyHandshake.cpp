/*
 * Runs the client side of a proxy hand-shake as a state machine over byte strings. Start gives the
 * opening bytes and sets m_step to 1; the caller then passes received bytes to Feed, sends what
 * Feed appends, and repeats until Done or Failed. SOCKS4 and HTTP need a single answer, while
 * SOCKS5 goes from step 1, through step 2 when the proxy asks for credentials, to step 3 for the
 * connect answer. A failure sets m_step to -1, and Feed then keeps answering Failed until Start is
 * called again.
 */
#include "platform/wqc/ProxyHandshake.h"

#include <cstdio>
#include <cstring>

namespace wqc
{

namespace
{

// Stops at the first zero byte or at cap, so a field filled to its last byte without a terminator
// is not read past its end.
std::string FixedText(const char* p, size_t cap)
{
    return std::string(p, strnlen(p, cap));
}

// SOCKS sends ports high byte first, unlike the packet head: 8080 (0x1F90) goes out as 0x1F, 0x90.
void PutBE16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v & 0xFF);
}

constexpr size_t kMaxHttpAnswerHead = 16 * 1024;

} // namespace

std::string Base64(const std::string& bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3)
    {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes may be left over; they are padded with zero bits and the output is filled
    // up to four characters with '='. "a" gives "YQ==" and "ab" gives "YWI=".
    if (i + 1 == bytes.size())
    {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        const uint32_t v =
            (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

ProxyHandshake::ProxyHandshake(const WQC_PROXYINFO& proxy, std::string targetHost,
                               uint16_t targetPort, uint32_t targetIPv4)
    : m_type(proxy.nType), m_user(FixedText(proxy.szUser, sizeof proxy.szUser)),
      m_password(FixedText(proxy.szPassword, sizeof proxy.szPassword)),
      m_host(std::move(targetHost)), m_port(targetPort), m_ip(targetIPv4)
{
    // A target written as a dotted address needs no lookup. When the host is a name, the parse
    // fails and m_ip stays 0, which NeedsIPv4 and Start take as unknown.
    if (m_ip == 0)
        ParseIPv4(m_host, m_ip);
}

bool ProxyHandshake::IsKnownType(int type)
{
    return type >= WQC_PROXY_SOCKS4 && type <= WQC_PROXY_HTTP_AUTH;
}

// SOCKS4A is left out because it can pass the host name to the proxy instead.
bool ProxyHandshake::NeedsIPv4() const
{
    return m_type == WQC_PROXY_SOCKS4 && m_ip == 0;
}

bool ProxyHandshake::ParseIPv4(const std::string& host, uint32_t& ip)
{
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 ||
        b > 255 || c > 255 || d > 255)
        return false;
    ip = (a << 24) | (b << 16) | (c << 8) | d;
    return true;
}

ProxyHandshake::Result ProxyHandshake::Fail(const char* why)
{
    m_error = why;
    m_step = -1;
    return Failed;
}

std::string ProxyHandshake::Start()
{
    std::string out;
    // Set before the checks below, so that the -1 left by Fail is not overwritten.
    m_step = 1;
    switch (m_type)
    {
    case WQC_PROXY_SOCKS4:
    case WQC_PROXY_SOCKS4A:
    {
        if (m_host.size() > 255)
        {
            Fail("target host name too long");
            return {};
        }
        const bool byName = m_type == WQC_PROXY_SOCKS4A && m_ip == 0;
        if (!byName && m_ip == 0)
        {
            Fail("SOCKS4 needs the target's IPv4 address");
            return {};
        }
        out += '\x04';
        out += '\x01';
        PutBE16(out, m_port);
        const uint32_t ip = byName ? 1 : m_ip; // 0.0.0.1 asks the proxy to resolve the name
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((ip >> shift) & 0xFF);
        out += m_user;
        out += '\0';
        if (byName)
        {
            out += m_host;
            out += '\0';
        }
        return out;
    }
    case WQC_PROXY_SOCKS5:
    case WQC_PROXY_SOCKS5_AUTH:
        if (m_host.empty() || m_host.size() > 255 || m_user.size() > 255 || m_password.size() > 255)
        {
            Fail("SOCKS5 host or credentials too long");
            return {};
        }
        // The greeting is the version, the number of methods and the methods: 0 is no
        // authentication, 2 is user name and password. The explicit lengths are needed because the
        // literals contain zero bytes, at which a plain C string would end.
        if (m_type == WQC_PROXY_SOCKS5_AUTH)
            return std::string("\x05\x02\x00\x02", 4);
        return std::string("\x05\x01\x00", 3);
    case WQC_PROXY_HTTP:
    case WQC_PROXY_HTTP_AUTH:
    {
        // A line break or space in the host would end the request line early or add header lines
        // of its own.
        for (char ch : m_host)
            if (ch == '\r' || ch == '\n' || ch == ' ')
            {
                Fail("bad target host name");
                return {};
            }
        char port[8];
        std::snprintf(port, sizeof port, "%u", m_port);
        // An IPv6 address needs brackets to keep its colons apart from the port: "::1" with port
        // 443 becomes "[::1]:443".
        const std::string authority =
            (m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host) + ":" + port;
        out = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
        if (m_type == WQC_PROXY_HTTP_AUTH)
            out += "Proxy-Authorization: Basic " + Base64(m_user + ":" + m_password) + "\r\n";
        out += "\r\n";
        return out;
    }
    default:
        Fail("unknown proxy kind");
        return {};
    }
}

// Goes by the text of m_host, not m_ip, so a host name is sent as a name and resolved by the proxy
// even when the constructor was given an address. The one-byte name length fits because Start
// refuses hosts over 255 bytes.
std::string ProxyHandshake::Socks5Connect() const
{
    std::string out("\x05\x01\x00", 3);
    uint32_t ip;
    if (ParseIPv4(m_host, ip))
    {
        out += '\x01';
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((ip >> shift) & 0xFF);
    }
    else
    {
        out += '\x03';
        out += static_cast<char>(m_host.size());
        out += m_host;
    }
    PutBE16(out, m_port);
    return out;
}

ProxyHandshake::Result ProxyHandshake::Feed(std::string& in, std::string& out)
{
    if (m_step < 0)
        return Failed;
    switch (m_type)
    {
    case WQC_PROXY_SOCKS4:
    case WQC_PROXY_SOCKS4A:
        // The SOCKS4 answer has a fixed 8 bytes: a zero, the result code (90 means granted), then
        // six bytes that are not used here.
        if (in.size() < 8)
            return NeedMore;
        if (in[0] != 0 || static_cast<uint8_t>(in[1]) != 90)
            return Fail("SOCKS4 proxy refused the connection");
        in.erase(0, 8);
        return Done;

    case WQC_PROXY_SOCKS5:
    case WQC_PROXY_SOCKS5_AUTH:
        for (;;)
        {
            if (m_step == 1) // method choice
            {
                if (in.size() < 2)
                    return NeedMore;
                const uint8_t ver = in[0], method = in[1];
                in.erase(0, 2);
                if (ver != 5)
                    return Fail("not a SOCKS5 proxy");
                // The proxy may pick method 0 even when credentials were offered; step 2 is then
                // skipped.
                if (method == 0)
                {
                    out += Socks5Connect();
                    m_step = 3;
                }
                else if (method == 2 && m_type == WQC_PROXY_SOCKS5_AUTH)
                {
                    out += '\x01';
                    out += static_cast<char>(m_user.size());
                    out += m_user;
                    out += static_cast<char>(m_password.size());
                    out += m_password;
                    m_step = 2;
                }
                else
                    return Fail("SOCKS5 proxy wants an authentication we do not offer");
                // NeedMore here also means that out holds bytes to send; the proxy answers only
                // after it has them.
                return NeedMore;
            }
            if (m_step == 2) // user name and password answer
            {
                if (in.size() < 2)
                    return NeedMore;
                const uint8_t status = in[1];
                in.erase(0, 2);
                if (status != 0)
                    return Fail("SOCKS5 proxy refused the user name or password");
                out += Socks5Connect();
                m_step = 3;
                return NeedMore;
            }
            // m_step 3: the connect answer, of variable length
            if (in.size() < 5)
                return NeedMore;
            if (in[0] != 5)
                return Fail("bad SOCKS5 answer");
            if (in[1] != 0)
                return Fail("SOCKS5 proxy could not reach the server");
            size_t len;
            // The address type decides the answer's length: 4 fixed bytes, the address, 2 port
            // bytes. Type 3 has a length byte in front of the name, which is why five bytes were
            // awaited above; an 11-byte name gives 4 + 1 + 11 + 2 = 18.
            switch (in[3])
            {
            case 1:
                len = 4 + 4 + 2;
                break;
            case 3:
                len = 4 + 1 + static_cast<uint8_t>(in[4]) + 2;
                break;
            case 4:
                len = 4 + 16 + 2;
                break;
            default:
                return Fail("bad SOCKS5 address type");
            }
            // Nothing has been removed yet, so the next call parses the answer again from its
            // first byte.
            if (in.size() < len)
                return NeedMore;
            in.erase(0, len);
            return Done;
        }

    case WQC_PROXY_HTTP:
    case WQC_PROXY_HTTP_AUTH:
    {
        const size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos)
        {
            // Bounds what is buffered while the blank line that ends the head has not come.
            if (in.size() > kMaxHttpAnswerHead)
                return Fail("HTTP proxy answer too long");
            return NeedMore;
        }
        const std::string statusLine = in.substr(0, in.find("\r\n"));
        int code = 0;
        // The minor version is matched but not stored, so one converted item means the status code
        // was read: "HTTP/1.0 200 OK" gives 200.
        if (std::sscanf(statusLine.c_str(), "HTTP/1.%*d %d", &code) != 1)
            return Fail("not an HTTP proxy answer");
        if (code == 407)
            return Fail("HTTP proxy wants a user name and password");
        if (code < 200 || code > 299)
            return Fail("HTTP proxy refused the connection");
        // Only the head and its blank line are removed; bytes after them already belong to the
        // tunnelled connection.
        in.erase(0, end + 4);
        return Done;
    }
    default:
        return Fail("unknown proxy kind");
    }
}

} // namespace wqc
