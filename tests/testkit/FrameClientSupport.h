#pragma once
// A client of the quote protocol over a plain socket, for tests that speak to the test kit's
// quote server frame by frame.
#include "testkit/LoopbackClient.h"
#include "testkit/QuoteServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace testsupport
{

class QuoteFrameClient
{
public:
    explicit QuoteFrameClient(uint16_t port) : m_fd(testkit::ConnectLoopback(port)) {}
    ~QuoteFrameClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QuoteFrameClient(const QuoteFrameClient&) = delete;
    QuoteFrameClient& operator=(const QuoteFrameClient&) = delete;

    bool Connected() const { return m_fd >= 0; }

    [[nodiscard]] bool Send(uint16_t packetId, uint32_t tag, uint16_t flags,
                            const std::string& body)
    {
        const std::string frame = testkit::QuoteServer::Frame(packetId, tag, flags, body);
        return ::send(m_fd, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
    }

    // The next frame, or false when its head does not come within ms (its body then has at
    // least 2 s).
    bool Next(testkit::QuotePacket& packet, int ms = 5000)
    {
        std::string head;
        if (!Read(head, 16, ms))
            return false;
        const uint32_t length = U16(head, 4) | static_cast<uint32_t>(U16(head, 6)) << 16;
        packet.packetId = U16(head, 2);
        packet.tag = U16(head, 8) | static_cast<uint32_t>(U16(head, 10)) << 16;
        packet.flags = U16(head, 12);
        return Read(packet.body, length, std::max(ms, 2000));
    }

    // A little-endian 16-bit field of a frame or a body.
    static uint16_t U16(const std::string& s, size_t at)
    {
        return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                       << 8);
    }

private:
    bool Read(std::string& out, size_t n, int ms)
    {
        out.clear();
        while (out.size() < n)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return false;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
            if (got <= 0)
                return false;
            out.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    int m_fd;
};

} // namespace testsupport
