#pragma once
// RawServer: answers every connection on 127.0.0.1 with fixed bytes (after reading what the
// client sent first) and closes it. For tests of clients facing a broken server.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace testkit
{

class RawServer
{
public:
    explicit RawServer(std::string answer);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool Start();
    uint16_t Port() const { return m_port; }
    void Stop();
    int Served() const { return m_served; }

private:
    std::string m_answer;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_served{0};
};

} // namespace testkit
