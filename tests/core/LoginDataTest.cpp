/*
 * Checks how a speed test request decodes its reply, first from hand-made bytes and then over a
 * real local connection. Feed passes a body straight to the request's reader, so full and cut
 * replies need no network. LoginServerTest starts a quote server, connects to it and pumps the
 * event loop until the state settles; Exchange then sends one request and waits for its listener
 * to be called.
 */
#include "core/LoginData.h"
#include "core/PacketIds.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/LoginService.h"
#include "testkit/QuoteServer.h"

#include <gtest/gtest.h>

#include <string>

using testkit::BodyWriter;

namespace
{

// Hands one reply body to a request's reader, as the connection does.
int Feed(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return request.ReadReply(head, buffer);
}

class Listener : public ISockDataListener
{
public:
    void OnSockDataRefreshed(CNetworkData*) override { ++calls; }
    int calls = 0;
};

// A quote server answering the connection sequence, and one connection to it.
class LoginServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { wqc::EnsureEventLoop(); }

    void SetUp() override
    {
        // The server starts first because Connect needs its port.
        ASSERT_TRUE(server.Start());
        net = INetwork::CreateNetwork(0);
        ASSERT_NE(nullptr, net);
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port(), 0));
        // Waits for the state to leave CONNECTING, not to become CONNECTED, so a refused
        // connection ends the wait at once and the next check reports it.
        ASSERT_TRUE(wqc::PumpUntil([&] { return net->GetState() != WQC_STATE_CONNECTING; }));
        ASSERT_EQ(WQC_STATE_CONNECTED, net->GetState());
    }

    void TearDown() override
    {
        INetwork::ReleaseNetwork(&net);
        wqc::PumpEvents();
        server.Stop();
    }

    // Sends a kept request and waits for its first reply.
    bool Exchange(CNetworkData* request)
    {
        Listener listener;
        // This reference keeps the request readable after the reply; the test gives it back with
        // Release.
        request->AddRef();
        request->AddListener(&listener);
        net->Send(request);
        const bool answered = wqc::PumpUntil([&] { return listener.calls > 0; });
        // The listener is a local, so it must be taken off even when no reply came.
        request->RemoveListener(&listener);
        return answered;
    }

    testkit::QuoteServer server;
    testkit::LoginService service{server};
    INetwork* net = nullptr;
};

} // namespace

TEST(SpeedTestData, ReadsBothFiguresOrNothing)
{
    CDS_L2LBTestSpeedData full;
    EXPECT_EQ(5, Feed(full, BodyWriter().I32(200).I32(50).Data()));
    EXPECT_EQ(5, full.GetStatus());
    EXPECT_EQ(200, full.m_nCapacity);
    EXPECT_EQ(50, full.m_nLoad);

    // Cut inside the second figure: nothing is taken, the request ends undecoded.
    CDS_L2LBTestSpeedData cut;
    // A start value other than 3, so the 3 below is known to come from the failed read. The body
    // has 6 of the 8 bytes, and even the complete first figure, 200, is not stored.
    cut.SetStatus(2);
    EXPECT_NO_THROW(Feed(cut, BodyWriter().I32(200).I16(1).Data()));
    EXPECT_EQ(3, cut.GetStatus());
    EXPECT_EQ(0, cut.m_nCapacity);
    EXPECT_EQ(0, cut.m_nLoad);
}

TEST_F(LoginServerTest, SpeedTestAgainstTheServer)
{
    testkit::LoginServerConfig config = service.Config();
    config.speedCapacity = 300;
    config.speedLoad = 7;
    service.SetConfig(config);

    auto* request = new CDS_L2LBTestSpeedData;
    ASSERT_TRUE(Exchange(request));
    EXPECT_EQ(5, request->GetStatus());
    EXPECT_EQ(300, request->m_nCapacity);
    EXPECT_EQ(7, request->m_nLoad);
    request->Release();

    // The request is the head alone.
    bool seen = false;
    // The list also has the packets of the connection sequence, so the id is checked; without the
    // seen flag, a request that never arrived would pass.
    for (const testkit::QuotePacket& p : server.Received())
        if (p.packetId == PACKET_L2LBTESTSPEED)
        {
            seen = true;
            EXPECT_TRUE(p.body.empty());
        }
    EXPECT_TRUE(seen);
}
