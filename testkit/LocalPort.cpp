/*
 * Takes a free loopback TCP port from the system and holds its socket for the object's lifetime
 * without ever accepting on it.
 */
#include "testkit/LocalPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit
{

LocalPort::LocalPort(Mode mode)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads back its choice.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // If a step fails, m_port stays 0 and the destructor still closes the socket.
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        (mode == Mode::Refusing || ::listen(m_fd, 64) == 0) &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

LocalPort::~LocalPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string LocalPort::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

} // namespace testkit
