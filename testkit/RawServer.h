#pragma once
// RawServer: answers every connection on 127.0.0.1 with fixed bytes (after reading what the
// client sent first) and closes it. For tests of clients facing a broken server.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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

    // Before Start: the first nHead bytes go at once, then one byte every nIntervalMs (a server
    // that is never silent long enough for an idle time-out, and never done).
    void SetTrickle(size_t nHead, int nIntervalMs)
    {
        m_trickleHead = nHead;
        m_trickleMs = nIntervalMs;
    }

    bool Start();
    uint16_t Port() const { return m_port; }
    void Stop();
    int Served() const { return m_served; }
    // What the last client sent first (its request head), as read.
    std::string LastRequest() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lastRequest;
    }

private:
    std::string m_answer;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_served{0};
    std::atomic<bool> m_stopping{false};
    size_t m_trickleHead = 0;
    int m_trickleMs = 0;
    mutable std::mutex m_lock;
    std::string m_lastRequest;
};

} // namespace testkit
