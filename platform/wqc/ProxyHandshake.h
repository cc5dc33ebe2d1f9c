#pragma once
// The client side of a proxy hand-shake (SOCKS4, SOCKS4A, SOCKS5 with or without user name,
// HTTP CONNECT with or without user name), run on a fresh link to the proxy before the first
// packet. Independent of the socket: the connection feeds it what the proxy sent and writes
// what it asks for.
#include "platform/wqc/Network.h"

#include <cstdint>
#include <string>

namespace wqc
{

class ProxyHandshake
{
public:
    enum Result
    {
        NeedMore,
        Done,
        Failed,
    };

    // targetIPv4 (host order) is needed by SOCKS4 only; 0 when unknown.
    ProxyHandshake(const WQC_PROXYINFO& proxy, std::string targetHost, uint16_t targetPort,
                   uint32_t targetIPv4 = 0);

    // TRUE for the kind codes this class speaks.
    static bool IsKnownType(int type);
    // SOCKS4 needs the target's IPv4 address before it can start.
    bool NeedsIPv4() const;
    static bool ParseIPv4(const std::string& host, uint32_t& ip);

    // The first bytes to send; empty with Failed() set when the hand-shake cannot start.
    std::string Start();
    // Takes bytes from the proxy (consumed ones are removed from input; what follows the
    // hand-shake stays there for the protocol) and appends the answer to send to output.
    Result Feed(std::string& input, std::string& output);
    const std::string& Error() const { return m_error; }

private:
    Result Fail(const char* why);
    std::string Socks5Connect() const;

    int m_type;
    std::string m_user, m_password;
    std::string m_host;
    uint16_t m_port;
    uint32_t m_ip;
    int m_step = 0;
    std::string m_error;
};

std::string Base64(const std::string& bytes);

} // namespace wqc
