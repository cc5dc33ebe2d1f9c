#pragma once
// Helpers for the tests of request objects: feeding a reply to a reader as the connection
// does, and a stand-in main window that records the messages the readers post or send.
#include "core/base/ShellServices.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/NetworkData.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "tests/support/RecordingWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace requesttest
{

// Hands one reply body to a request's reader; returns the status it left.
inline int Feed(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    request.ReadReply(head, buffer);
    return request.GetStatus();
}

using FrameMessage = testsupport::Message;

// A window registered as the main window while the object lives; it keeps the program's own
// messages (1000 and above) in the order they arrived.
class MainFrameRecorder
{
public:
    MainFrameRecorder()
    {
        m_wnd.filter = testsupport::MessagesIn(1000, 0xC000);
        m_wnd.kept = testsupport::KeptMessage::HandedOn;
        m_wnd.CreateEx(0, nullptr, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr);
        SetMainFrameHwnd(m_wnd.GetSafeHwnd());
    }
    ~MainFrameRecorder()
    {
        SetMainFrameHwnd(nullptr);
        m_wnd.DestroyWindow();
    }
    MainFrameRecorder(const MainFrameRecorder&) = delete;
    MainFrameRecorder& operator=(const MainFrameRecorder&) = delete;

    // What arrived so far, after delivering what is posted.
    const std::vector<FrameMessage>& Messages()
    {
        pelvar::ProcessPendingEvents();
        return m_wnd.messages;
    }
    // What arrived without delivering the posted messages: what was sent synchronously.
    const std::vector<FrameMessage>& Delivered() const { return m_wnd.messages; }
    void Clear()
    {
        pelvar::ProcessPendingEvents();
        m_wnd.messages.clear();
    }

private:
    testsupport::RecordingWindow<CWnd> m_wnd;
};

// The id of the first goods of the market the test wants; 0 when there is none.
inline DWORD FirstGoods(const testkit::Market& market,
                        const std::function<bool(const testkit::MarketGoods&)>& wanted)
{
    for (const testkit::MarketGoods& g : market.Goods())
        if (wanted(g))
            return g.id;
    return 0;
}

// Connects the program's data-server connection (made when there is none) to a local server;
// true once it is connected.
inline bool ConnectDSNetwork(WORD port)
{
    INetwork** slot = GetDSNetworkSlot();
    if (*slot == nullptr)
        *slot = INetwork::CreateNetwork(1);
    if (*slot == nullptr || !(*slot)->Connect("127.0.0.1", port, 0))
        return false;
    return wqc::PumpUntil([slot] { return (*slot)->GetState() == WQC_STATE_CONNECTED; });
}

// Lets the shared data-service connection go, and what it posted with it.
inline void ReleaseDSNetwork()
{
    INetwork** slot = GetDSNetworkSlot();
    if (*slot)
        INetwork::ReleaseNetwork(slot);
    wqc::PumpEvents();
}

// A quote server answering the connection sequence and one connection to it.
class ServerLink
{
public:
    ServerLink()
    {
        wqc::EnsureEventLoop();
        m_bStarted = server.Start();
        net = INetwork::CreateNetwork(0);
        if (m_bStarted && net && net->Connect("127.0.0.1", server.Port(), 0))
            wqc::PumpUntil([&] { return net->GetState() != WQC_STATE_CONNECTING; });
    }
    ~ServerLink()
    {
        if (net)
            INetwork::ReleaseNetwork(&net);
        wqc::PumpEvents();
        server.Stop();
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    bool Connected() const { return m_bStarted && net && net->GetState() == WQC_STATE_CONNECTED; }

    // Sends the request (the caller keeps its own reference) and waits for its next reply.
    bool Exchange(CNetworkData* request)
    {
        struct Listener : ISockDataListener
        {
            void OnSockDataRefreshed(CNetworkData*) override { ++calls; }
            int calls = 0;
        } listener;
        request->AddListener(&listener);
        net->Send(request);
        const bool answered = wqc::PumpUntil([&] { return listener.calls > 0; });
        request->RemoveListener(&listener);
        return answered;
    }

    // The bodies of the requests with this packet id that the server received.
    std::vector<std::string> Bodies(WORD packetId) const
    {
        std::vector<std::string> out;
        for (const testkit::QuotePacket& p : server.Received())
            if (p.packetId == packetId && !(p.flags & wqc::kHeadFlagCancel))
                out.push_back(p.body);
        return out;
    }

    void Configure(const std::function<void(testkit::LoginServerConfig&)>& change)
    {
        testkit::LoginServerConfig c = service.Config();
        change(c);
        service.SetConfig(c);
    }

    testkit::QuoteServer server;
    testkit::LoginService service{server};
    INetwork* net = nullptr;

private:
    bool m_bStarted = false;
};

} // namespace requesttest
