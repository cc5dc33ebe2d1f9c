/*
 * Serves fixed bytes on a loopback port, one connection at a time: accept, a single read of what
 * the client sends first, the answer, close. Start binds and launches the thread that runs this
 * loop; Stop ends it by shutting down the listening socket, which makes accept fail. The trickle
 * settings are read by that thread without a lock, so they must not change once it runs, while the
 * last request is shared under m_lock.
 */
#include "testkit/RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace testkit
{

RawServer::RawServer(std::string answer) : m_answer(std::move(answer)) {}

RawServer::~RawServer()
{
    Stop();
}

bool RawServer::Start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    // The port stays 0, so the system picks a free one and getsockname reads it back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread(
        [this]
        {
            for (;;)
            {
                const int c = ::accept(m_listen, nullptr, nullptr);
                if (c < 0)
                    return; // shut down
                // Take what the client sends first (a request head), but never wait long for it.
                pollfd p{c, POLLIN, 0};
                char buf[4096];
                if (::poll(&p, 1, 2000) > 0)
                {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_lastRequest.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
                }
                // Without a trickle the head is the whole answer and the second loop never runs.
                // With 100 bytes and a head of 40, 40 go at once and 60 singly.
                const size_t head =
                    m_trickleMs > 0 ? std::min(m_trickleHead, m_answer.size()) : m_answer.size();
                size_t sent = 0;
                while (sent < head)
                {
                    // send may take only part of the data, hence the loop; MSG_NOSIGNAL keeps a
                    // client that hung up from raising SIGPIPE.
                    const ssize_t n = ::send(c, m_answer.data() + sent, head - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<size_t>(n);
                }
                while (m_trickleMs > 0 && sent < m_answer.size() && !m_stopping)
                {
                    // Waits the interval, or less when the client hangs up.
                    pollfd gone{c, POLLRDHUP, 0};
                    if (::poll(&gone, 1, m_trickleMs) > 0 || m_stopping)
                        break;
                    if (::send(c, m_answer.data() + sent, 1, MSG_NOSIGNAL) != 1)
                        break;
                    ++sent;
                }
                ::close(c);
                ++m_served;
            }
        });
    return true;
}

void RawServer::Stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (m_listen < 0)
        return;
    // Set before the join, so that a running trickle ends early. The socket is closed only after
    // the join, as the thread still uses it.
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
    m_listen = -1;
}

} // namespace testkit
