#pragma once
// TinyProxy: a small proxy on 127.0.0.1 for tests of the proxy paths: SOCKS4, SOCKS4A, SOCKS5
// (with or without user name and password), HTTP CONNECT and plain HTTP forwarding (with or
// without Basic credentials). One thread per client; meant for a handful of connections.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

class TinyProxy
{
public:
    TinyProxy();
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    // From now on clients must give this user name and password (SOCKS4: the user id only).
    void RequireCredentials(const std::string& user, const std::string& password);

    bool Start(uint16_t port = 0);
    uint16_t Port() const { return m_port; }
    void Stop();

    // One line per client that got through: "<kind> <host>:<port>", kind being socks4,
    // socks4a, socks5, connect or http; refused clients give "refused <kind>".
    std::vector<std::string> Log() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
    uint16_t m_port = 0;
};

} // namespace testkit
