#pragma once
// A plain GET on the test kit's HTTP service over a socket, for tests that read the service's own
// answers without the program's HTTP client.
#include "testkit/LoopbackClient.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace testsupport
{

struct HttpGetReply
{
    int status = 0; // 0: no whole answer could be read
    std::string body;
};

inline HttpGetReply HttpGet(uint16_t port, const std::string& target)
{
    HttpGetReply reply;
    const int s = testkit::ConnectLoopback(port);
    if (s < 0)
        return reply;
    // A server that never closes fails the case rather than hanging it.
    timeval wait{10, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
    {
        close(s);
        return reply;
    }
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = recv(s, buf, sizeof(buf), 0)) > 0;)
        all.append(buf, static_cast<size_t>(n));
    close(s);
    const size_t at = all.find("\r\n\r\n");
    if (all.compare(0, 9, "HTTP/1.1 ") != 0 || at == std::string::npos)
        return reply;
    reply.status = std::stoi(all.substr(9, 3));
    reply.body = all.substr(at + 4);
    return reply;
}

} // namespace testsupport
