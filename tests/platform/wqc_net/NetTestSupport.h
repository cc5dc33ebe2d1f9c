/*
 * Stands in for the program's requests and listeners and records what a connection does with them.
 * A TestRequest writes its body when the connection asks, stores each reply and then sets a status
 * chosen by the test. What it records sits in a shared log, because the connection may free the
 * request before the test looks. The listeners store their calls first and then run an optional
 * hook, which lets a test act from inside a callback.
 */
#pragma once
// Request and listener doubles for the connection tests.
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest
{

// A request that sends a fixed body and records its replies.
class TestRequest : public CNetworkData
{
public:
    TestRequest(WORD packetId, std::string body) : m_packetId(packetId), m_body(std::move(body))
    {
        ++Live();
    }
    ~TestRequest() override { --Live(); }

    // Objects alive, to see that the connection frees what it was given.
    static int& Live()
    {
        static int n = 0;
        return n;
    }

    BOOL WriteRequest(CBuffer& buffer) override
    {
        ++log->writes;
        // Leaving without SendHead imitates a writer that decides to send nothing.
        if (!sendOnWrite)
            return FALSE;
        // Sixteen head bytes come first and the body follows; SendHead is called once both are in
        // the buffer.
        buffer.Write(m_head, 16);
        buffer.Write(m_body.data(), static_cast<UINT>(m_body.size()));
        SendHead(buffer, m_packetId);
        SetStatus(2);
        m_dwPending = 0;
        return TRUE;
    }

    int ReadReply(const BYTE*, CBuffer& buffer) override
    {
        // Copied before onRead, since the hook may consume the buffer.
        std::string bytes(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetBufferLen());
        log->replies.push_back(bytes);
        if (onRead)
            onRead(buffer);
        // Not reached when onRead throws, so the status is then left to the connection.
        SetStatus(statusAfterReply);
        return statusAfterReply;
    }

    void SetBody(std::string body) { m_body = std::move(body); }

    WORD m_packetId;
    std::string m_body;
    bool sendOnWrite = true;
    WORD statusAfterReply = 2;
    // Outlives the request, so tests can look after the connection freed it.
    struct Log
    {
        int writes = 0;
        std::vector<std::string> replies;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::function<void(CBuffer&)> onRead;
};

class DataListener : public ISockDataListener
{
public:
    void OnSockDataRefreshed(CNetworkData* p) override
    {
        calls.push_back(p);
        if (onData)
            onData(p);
    }
    // For counting: a stored pointer may belong to a request freed since.
    std::vector<CNetworkData*> calls;
    std::function<void(CNetworkData*)> onData;
};

struct StatusEvent
{
    int kind;
    int state;
    bool operator==(const StatusEvent&) const = default;
};

class StatusListener : public INetworkStatusListener
{
public:
    void OnNetworkStatusChange(INetwork*, int kind, int state) override
    {
        events.push_back({kind, state});
        if (onEvent)
            onEvent(kind, state);
    }
    void OnNetworkNotice(INetwork*, int, LPCSTR text) override
    {
        notices.push_back(text ? text : "");
    }
    bool Saw(int kind, int state) const
    {
        for (const auto& e : events)
            if (e.kind == kind && e.state == state)
                return true;
        return false;
    }
    std::vector<StatusEvent> events;
    std::vector<std::string> notices;
    std::function<void(int, int)> onEvent;
};

} // namespace nettest
