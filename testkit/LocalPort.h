#pragma once
// A loopback port that serves nothing, for tests of what a client does when a host does not
// answer: Refusing is bound and never listening (a connection is reset), Silent listens and never
// accepts (the system completes the connections up to the backlog and the requests wait).
#include <cstdint>
#include <string>

namespace testkit
{

class LocalPort
{
public:
    enum class Mode
    {
        Refusing,
        Silent,
    };
    explicit LocalPort(Mode mode);
    ~LocalPort();
    LocalPort(const LocalPort&) = delete;
    LocalPort& operator=(const LocalPort&) = delete;
    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

} // namespace testkit
