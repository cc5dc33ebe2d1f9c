/*
 * Drives the client side of the SOCKS4, SOCKS4a, SOCKS5 and HTTP CONNECT handshakes without a
 * socket. Start gives the first bytes to send; Feed then takes the received bytes, puts any next
 * request into out and returns NeedMore, Done or Failed. Feed removes what it has used from the
 * input, so after Done the rest is the first data of the tunnelled protocol.
 */
#include "platform/wqc/ProxyHandshake.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

WQC_PROXYINFO Proxy(int type, const char* user = "", const char* password = "")
{
    WQC_PROXYINFO p{};
    std::strcpy(p.szHost, "proxy");
    p.nPort = 1080;
    std::strcpy(p.szUser, user);
    std::strcpy(p.szPassword, password);
    p.nType = static_cast<WORD>(type);
    return p;
}

// The explicit length keeps the zero bytes inside the messages.
std::string B(const char* bytes, size_t n)
{
    return std::string(bytes, n);
}

} // namespace

TEST(ProxyHandshake, Socks4AndSocks4aRequests)
{
    // Ports go high byte first: 7709 is 0x1E1D, sent as 1E 1D.
    wqc::ProxyHandshake byIp(Proxy(WQC_PROXY_SOCKS4, "me"), "10.1.2.3", 7709);
    EXPECT_EQ(byIp.Start(), B("\x04\x01\x1e\x1d\x0a\x01\x02\x03me\0", 11));
    std::string in = B("\x00\x5a\0\0\0\0\0\0tail", 12), out;
    EXPECT_EQ(byIp.Feed(in, out), wqc::ProxyHandshake::Done);
    EXPECT_EQ(in, "tail") << "bytes after the answer belong to the protocol";

    wqc::ProxyHandshake byName(Proxy(WQC_PROXY_SOCKS4A), "quote.example", 80);
    EXPECT_EQ(byName.Start(), B("\x04\x01\x00\x50\0\0\0\x01\0quote.example\0", 23));

    // Plain SOCKS4 has no room for a name, so Start gives nothing until the host is an IPv4
    // address.
    wqc::ProxyHandshake needsIp(Proxy(WQC_PROXY_SOCKS4), "quote.example", 80);
    EXPECT_TRUE(needsIp.NeedsIPv4());
    EXPECT_EQ(needsIp.Start(), "");

    wqc::ProxyHandshake refused(Proxy(WQC_PROXY_SOCKS4), "1.2.3.4", 80);
    refused.Start();
    in = B("\x00\x5b\0\0\0\0\0\0", 8);
    EXPECT_EQ(refused.Feed(in, out), wqc::ProxyHandshake::Failed);
}

// The final answer has a length that depends on its address form: 4 + 4 + 2 = 10 bytes for IPv4, 4
// + 1 + 9 + 2 = 16 for the name and 4 + 16 + 2 = 22 for IPv6. Cutting it after 6 bytes splits the
// address each time, so Feed must wait for the rest and leave the "P" behind it.
TEST(ProxyHandshake, Socks5WithPasswordAndEveryAnswerForm)
{
    const struct
    {
        const char* what;
        std::string answer;
    } forms[] = {
        {"IPv4", B("\x05\x00\x00\x01\x7f\x00\x00\x01\x1e\x1d", 10)},
        {"name", B("\x05\x00\x00\x03\x09localhost\x1e\x1d", 16)},
        {"IPv6", B("\x05\x00\x00\x04", 4) + std::string(16, '\0') + B("\x1e\x1d", 2)},
    };
    for (const auto& f : forms)
    {
        SCOPED_TRACE(f.what);
        wqc::ProxyHandshake h(Proxy(WQC_PROXY_SOCKS5_AUTH, "user", "pw"), "quote.example", 7709);
        EXPECT_EQ(h.Start(), B("\x05\x02\x00\x02", 4));
        std::string in = B("\x05\x02", 2), out;
        EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::NeedMore);
        EXPECT_EQ(out, B("\x01\x04user\x02pw", 9));
        out.clear();
        in = B("\x01\x00", 2);
        EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::NeedMore);
        EXPECT_EQ(out, B("\x05\x01\x00\x03\x0dquote.example\x1e\x1d", 20));
        // The answer arrives in two pieces.
        in = f.answer.substr(0, 6);
        EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::NeedMore);
        in += f.answer.substr(6) + "P";
        EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::Done);
        EXPECT_EQ(in, "P");
    }

    wqc::ProxyHandshake noAuth(Proxy(WQC_PROXY_SOCKS5), "1.2.3.4", 80);
    EXPECT_EQ(noAuth.Start(), B("\x05\x01\x00", 3));
    std::string in = B("\x05\x02", 2), out;
    EXPECT_EQ(noAuth.Feed(in, out), wqc::ProxyHandshake::Failed) << "asked for a password we lack";
}

// A 200 status line alone is not enough: Done comes with the blank line that ends the head.
TEST(ProxyHandshake, HttpConnect)
{
    wqc::ProxyHandshake h(Proxy(WQC_PROXY_HTTP_AUTH, "user", "pass"), "quote.example", 7709);
    EXPECT_EQ(h.Start(), "CONNECT quote.example:7709 HTTP/1.1\r\nHost: quote.example:7709\r\n"
                         "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
    std::string in = "HTTP/1.1 200 Connection established\r\n", out;
    EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::NeedMore);
    in += "Via: x\r\n\r\nDATA";
    EXPECT_EQ(h.Feed(in, out), wqc::ProxyHandshake::Done);
    EXPECT_EQ(in, "DATA");

    const char* refusals[] = {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
                              "HTTP/1.0 502 Bad Gateway\r\n\r\n", "SSH-2.0-OpenSSH\r\n\r\n"};
    for (const char* answer : refusals)
    {
        wqc::ProxyHandshake r(Proxy(WQC_PROXY_HTTP), "quote.example", 80);
        r.Start();
        std::string a = answer;
        EXPECT_EQ(r.Feed(a, out), wqc::ProxyHandshake::Failed) << answer;
        EXPECT_FALSE(r.Error().empty());
    }
    // Without a limit, input that lacks the blank line would return NeedMore forever and pile up.
    wqc::ProxyHandshake endless(Proxy(WQC_PROXY_HTTP), "quote.example", 80);
    endless.Start();
    std::string flood(20000, 'x');
    EXPECT_EQ(endless.Feed(flood, out), wqc::ProxyHandshake::Failed)
        << "an answer head without end";

    // A line break in the host would add a header line to the request, so Start gives nothing.
    wqc::ProxyHandshake injected(Proxy(WQC_PROXY_HTTP), "evil\r\nX: y", 80);
    EXPECT_EQ(injected.Start(), "");
    // One leftover byte gives two padding signs, two leftover bytes give one; the nine bytes
    // encoded above need none.
    EXPECT_EQ(wqc::Base64("a"), "YQ==");
    EXPECT_EQ(wqc::Base64("ab"), "YWI=");
}
