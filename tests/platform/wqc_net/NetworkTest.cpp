/*
 * Checks INetwork from connecting to release, against a QuoteServer on the loopback address and,
 * for some tests, a TinyProxy. The fixture makes a fresh server and connection for each test, and
 * the loop is pumped until a reply, a status event or a server-side record appears. A request
 * passed to Send belongs to the connection unless the test first takes a reference of its own, and
 * TearDown checks that none is left alive. Where a test must show that something did not happen,
 * it often sends an echo afterwards and waits for the answer.
 */
#include "NetTestSupport.h"

#include "platform/win/kernel/Clock.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/wqc/PacketHead.h"
#include "testkit/QuoteServer.h"
#include "testkit/TinyProxy.h"
#include "tests/support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace nettest;
using testkit::QuotePacket;
using testkit::QuoteServer;

namespace
{

class Connection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { wqc::EnsureEventLoop(); }

    void SetUp() override
    {
        // The count is shared by the whole program, so a request leaked by one test must not fail
        // the next.
        TestRequest::Live() = 0;
        ASSERT_TRUE(server.Start());
        // Kind 0 gives the test a connection of its own; the shared one is kind 1.
        net = INetwork::CreateNetwork(0);
        ASSERT_NE(net, nullptr);
        net->SetStatusListener(&status);
    }

    void TearDown() override
    {
        // Some tests release the connection themselves, which leaves net null.
        if (net)
            INetwork::ReleaseNetwork(&net);
        // Lets work still queued in the loop finish before the requests are counted.
        wqc::PumpEvents();
        server.Stop();
        EXPECT_EQ(TestRequest::Live(), 0) << "every request handed to a connection is freed";
    }

    // Connect returns while the link is still being made, so this pumps until the state leaves
    // CONNECTING and then checks how it ended. A failed ASSERT leaves this helper alone, and the
    // calling test runs on.
    void ConnectNow(const char* host = "127.0.0.1")
    {
        ASSERT_TRUE(net->Connect(host, server.Port(), 0));
        ASSERT_TRUE(wqc::PumpUntil([&] { return net->GetState() != WQC_STATE_CONNECTING; }));
        ASSERT_EQ(net->GetState(), WQC_STATE_CONNECTED);
    }

    // One echo request (not kept) there and back; returns the answer.
    std::string Echo(const std::string& body)
    {
        auto* req = new TestRequest(QuoteServer::kEchoPacket, body);
        // Status 5 ends the request after its first reply, so the connection frees it. That is why
        // the log is taken before Send and req is not used afterwards.
        req->statusAfterReply = 5;
        auto log = req->log;
        net->Send(req);
        // The tests also use this as a marker: once its answer is here, a request queued earlier
        // has had its turn.
        if (!wqc::PumpUntil([&] { return !log->replies.empty(); }))
            return "<no answer>";
        return log->replies[0];
    }

    // Finds the packets the server got with this body, leaving out cancel notices, so a test can
    // learn the tag a request was sent with.
    std::vector<QuotePacket> ReceivedWithBody(const std::string& body) const
    {
        std::vector<QuotePacket> out;
        for (const QuotePacket& p : server.Received())
            if (p.body == body && !(p.flags & wqc::kHeadFlagCancel))
                out.push_back(p);
        return out;
    }

    bool ServerSawCancel(uint32_t tag) const
    {
        for (const QuotePacket& p : server.Received())
            if ((p.flags & wqc::kHeadFlagCancel) && p.tag == tag)
                return true;
        return false;
    }

    QuoteServer server;
    INetwork* net = nullptr;
    StatusListener status;
};

} // namespace

TEST_F(Connection, RequestAndReplyRoundTripFreesAOneShotRequest)
{
    ConnectNow();
    // Compares the whole list, so an additional or repeated event fails as well.
    EXPECT_EQ(status.events, (std::vector<StatusEvent>{{WQC_EVENT_STARTING, WQC_STATE_CONNECTING},
                                                       {WQC_EVENT_CONNECT, WQC_STATE_CONNECTED}}));

    auto* req = new TestRequest(QuoteServer::kEchoPacket, "hello");
    req->statusAfterReply = 5;
    auto log = req->log;
    DataListener listener;
    WORD statusSeen = 0;
    listener.onData = [&](CNetworkData* p) { statusSeen = p->GetStatus(); };
    req->AddListener(&listener);
    net->Send(req);
    // The reply is awaited through the listener, because req may be freed as soon as it has been
    // told.
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.calls.size() == 1; }));
    EXPECT_EQ(log->replies, std::vector<std::string>{"hello"});
    EXPECT_EQ(statusSeen, 5) << "listeners hear after the reader set its status";
    EXPECT_EQ(log->writes, 1);
    EXPECT_EQ(TestRequest::Live(), 0) << "a request nobody kept is freed when it is done";

    const auto sent = ReceivedWithBody("hello");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].packetId, QuoteServer::kEchoPacket);
    // The tag is what the cancel notice below is matched by, and it must not be 0.
    EXPECT_NE(sent[0].tag, 0u);
    EXPECT_TRUE(wqc::PumpUntil([&] { return ServerSawCancel(sent[0].tag); }))
        << "the server learns that the request is over";
}

TEST_F(Connection, RepliesAndPushesReachTheirOwnRequestAmongSamePacketIds)
{
    ConnectNow();
    auto* a = new TestRequest(QuoteServer::kSubscribePacket, "A");
    auto* b = new TestRequest(QuoteServer::kSubscribePacket, "B");
    // With the test's own references both requests outlive their first reply, and their status of
    // 2 keeps them registered for pushes.
    a->AddRef(); // both kept by their owner
    b->AddRef();
    auto logA = a->log, logB = b->log;
    DataListener la, lb;
    a->AddListener(&la);
    b->AddListener(&lb);
    net->Send(a);
    net->Send(b);
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return logA->replies.size() == 1 && logB->replies.size() == 1; }));
    EXPECT_EQ(logA->replies[0], "A");
    EXPECT_EQ(logB->replies[0], "B");
    EXPECT_TRUE(net->HasRequest(a));
    ASSERT_EQ(server.SubscriptionCount(QuoteServer::kSubscribePacket), 2);

    // Returns the number of subscriptions served. Each push is built from the body of its own
    // subscription, so a reply given to the wrong request shows in its text.
    auto push = [&](const std::string& prefix)
    {
        return server.Push(QuoteServer::kSubscribePacket,
                           [prefix](const QuotePacket& p) { return prefix + p.body; });
    };
    EXPECT_EQ(push("push-"), 2);
    EXPECT_EQ(push("again-"), 2);
    // Three replies each: the first answer and two pushes.
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return logA->replies.size() == 3 && logB->replies.size() == 3; }));
    EXPECT_EQ(logA->replies, (std::vector<std::string>{"A", "push-A", "again-A"}));
    EXPECT_EQ(logB->replies, (std::vector<std::string>{"B", "push-B", "again-B"}));
    EXPECT_EQ(la.calls.size(), 3u);
    EXPECT_EQ(lb.calls.size(), 3u);

    // Cancel A the program's way; what the server still pushes for it is not read.
    const uint32_t tagA = ReceivedWithBody("A").at(0).tag;
    // The listener is a local of this test, so it is taken off before the request is given up.
    a->RemoveListener(&la);
    // Status 4 is the owner's way to cancel; the Release after it gives back the reference taken
    // above.
    a->SetStatus(4);
    a->Release();
    // The loop has not been pumped since the cancel, so the server still counts both subscriptions
    // and sends to both.
    EXPECT_EQ(push("late-"), 2);
    // B's fourth reply shows that the late round has arrived, which gives the check on A's three
    // replies its meaning.
    ASSERT_TRUE(wqc::PumpUntil([&] { return logB->replies.size() == 4; }));
    ASSERT_TRUE(wqc::PumpUntil([&] { return ServerSawCancel(tagA); }));
    EXPECT_TRUE(wqc::PumpUntil(
        [&] { return server.SubscriptionCount(QuoteServer::kSubscribePacket) == 1; }));
    EXPECT_EQ(logA->replies.size(), 3u) << "a cancelled request's reader is not called";
    EXPECT_EQ(la.calls.size(), 3u);
    EXPECT_EQ(lb.calls.size(), 4u);

    b->RemoveListener(&lb);
    b->SetStatus(4);
    b->Release();
}

TEST_F(Connection, RequestsWaitForTheLinkAndAreWrittenWithTheirLatestFields)
{
    auto* req = new TestRequest(QuoteServer::kEchoPacket, "first");
    req->statusAfterReply = 5;
    auto log = req->log;
    net->Send(req);
    // Changed after Send on purpose: the body is read in WriteRequest, which the connection calls
    // once the link is up.
    req->SetBody("filled after handing over");
    wqc::PumpEvents();
    EXPECT_EQ(log->writes, 0) << "nothing is written before the link is up";
    ConnectNow();
    ASSERT_TRUE(wqc::PumpUntil([&] { return !log->replies.empty(); }));
    EXPECT_EQ(log->replies[0], "filled after handing over");
}

TEST_F(Connection, ARequestCancelledBeforeItsTurnIsNeverWritten)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kEchoPacket, "never");
    auto log = req->log;
    req->AddRef();
    net->Send(req);
    // Cancelled before the loop runs again, so the request is still waiting in the queue.
    req->SetStatus(4);
    req->Release();
    // This echo is queued behind the cancelled request, so its answer proves that the turn of
    // "never" has passed.
    EXPECT_EQ(Echo("after"), "after");
    EXPECT_EQ(log->writes, 0);
    EXPECT_TRUE(ReceivedWithBody("never").empty());
    EXPECT_EQ(TestRequest::Live(), 0);
}

TEST_F(Connection, AReaderThatThrowsEndsOnlyItsRequest)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kSubscribePacket, "abcd");
    // The body "abcd" is four bytes: the first ReadInt takes them all and the second finds none
    // and throws. The exception leaves ReadReply before it sets its own status, so the 3 seen by
    // the listener comes from the connection.
    req->onRead = [](CBuffer& b)
    {
        b.ReadInt();
        b.ReadInt(); // the reply has only four bytes
    };
    auto log = req->log;
    DataListener listener;
    WORD statusSeen = 0;
    listener.onData = [&](CNetworkData* p) { statusSeen = p->GetStatus(); };
    req->AddListener(&listener);
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.calls.size() == 1; }));
    EXPECT_EQ(statusSeen, 3) << "a reply that cannot be decoded ends the request with status 3";
    EXPECT_EQ(TestRequest::Live(), 0);
    EXPECT_TRUE(wqc::PumpUntil(
        [&] { return server.SubscriptionCount(QuoteServer::kSubscribePacket) == 0; }));
    EXPECT_EQ(net->GetState(), WQC_STATE_CONNECTED) << "the link stays";
    EXPECT_EQ(Echo("still there"), "still there");
}

TEST_F(Connection, BrokenStreamsCloseTheLinkSafely)
{
    wqc::PacketHead big;
    big.packetId = QuoteServer::kSubscribePacket;
    big.flags = wqc::kHeadFlagReply;
    // One byte over the largest body allowed, so the head alone has to be refused, without waiting
    // for a body.
    big.bodyLength = wqc::kMaxBodyLength + 1;
    BYTE bigHead[16];
    wqc::EncodeHead(bigHead, big);

    // The third case cuts a packet of 16 + 100 bytes after 40, that is after 24 bytes of its body,
    // and then closes the link. The first two leave the link open, so the client has to end it
    // itself.
    const struct
    {
        const char* what;
        std::string bytes;
        bool thenClose;
    } cases[] = {
        {"garbage", std::string("this is not a packet of ours at all"), false},
        {"length over the cap", std::string(reinterpret_cast<const char*>(bigHead), 16), false},
        {"packet cut short",
         QuoteServer::Frame(QuoteServer::kSubscribePacket, 1, wqc::kHeadFlagReply,
                            std::string(100, 'x'))
             .substr(0, 40),
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared so that the loss awaited below is the one of this round.
        status.events.clear();
        // From the second round on this connects again with an object whose last link failed.
        ConnectNow();
        auto* req = new TestRequest(QuoteServer::kSubscribePacket, "kept");
        // The request must outlive the lost link, since HasRequest is asked about it afterwards.
        req->AddRef();
        auto log = req->log;
        net->Send(req);
        ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 1; }));
        server.SendRawToAll(c.bytes, c.thenClose);
        ASSERT_TRUE(wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_LOST, WQC_STATE_FAILED); }));
        EXPECT_EQ(net->GetState(), WQC_STATE_FAILED);
        EXPECT_FALSE(net->HasRequest(req)) << "a lost link drops its registered requests";
        EXPECT_EQ(log->replies.size(), 1u) << "nothing of the broken stream reached the reader";
        req->Release();
        // The connection has let go of the request by now, so the test's Release was the last one.
        EXPECT_EQ(TestRequest::Live(), 0);
    }
}

// A reply of many megabytes is read into one buffer of its size and reaches its reader whole;
// packets that arrive together in one chunk, the last one cut, are taken one by one and the
// cut one completes with the next bytes.
TEST_F(Connection, LargeRepliesAndPacketsSharingAChunkArriveWhole)
{
    ConnectNow();
    std::string large(4 * 1024 * 1024, '\0');
    // The low byte of i * 131 repeats every 256 bytes; adding i >> 13 shifts the pattern by one
    // every 8192 bytes, so a block of that size put in its neighbour's place is noticed.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 + (i >> 13));
    auto* echo = new TestRequest(QuoteServer::kEchoPacket, large);
    echo->statusAfterReply = 5;
    auto echoLog = echo->log;
    net->Send(echo);
    // Four megabytes each way get a longer wait than the default.
    ASSERT_TRUE(wqc::PumpUntil([&] { return !echoLog->replies.empty(); }, 60000));
    // Compared with == inside EXPECT_TRUE, so a failure does not print megabytes of text.
    EXPECT_TRUE(echoLog->replies[0] == large);

    auto* req = new TestRequest(QuoteServer::kSubscribePacket, "kept");
    req->AddRef();
    auto log = req->log;
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 1; }));
    const uint32_t tag = ReceivedWithBody("kept").at(0).tag;
    std::string bytes;
    // Bodies of 0, 1000, 2000, 3000 and 4000 bytes, filled with 'a' to 'e'. The first is empty and
    // still has to reach the reader as a reply.
    for (int i = 0; i < 5; ++i)
        bytes += QuoteServer::Frame(QuoteServer::kSubscribePacket, tag, wqc::kHeadFlagReply,
                                    std::string(static_cast<size_t>(i) * 1000, 'a' + i));
    const std::string last = QuoteServer::Frame(QuoteServer::kSubscribePacket, tag,
                                                wqc::kHeadFlagReply, "tail of the stream");
    // Twenty bytes of the last packet are its 16-byte head and "tail", so the cut falls inside the
    // body.
    server.SendRawToAll(bytes + last.substr(0, 20));
    // Six are the first answer and the five whole packets. The rest is sent after they have
    // arrived, so the cut packet really spans two deliveries.
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 6; }));
    server.SendRawToAll(last.substr(20));
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 7; }));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(static_cast<size_t>(i) * 1000, 'a' + i), log->replies[1 + i]) << i;
    EXPECT_EQ("tail of the stream", log->replies[6]);
    EXPECT_EQ(net->GetState(), WQC_STATE_CONNECTED);
    req->SetStatus(4);
    req->Release();
}

TEST_F(Connection, LossIsReportedAndReconnectWorksAgainstARestartedServer)
{
    ConnectNow();
    net->SetLogined(TRUE);
    // Read before Stop, because the server is started again on the same port and Reconnect is
    // given no address.
    const uint16_t port = server.Port();
    server.Stop();
    ASSERT_TRUE(wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_LOST, WQC_STATE_FAILED); }));
    EXPECT_EQ(net->GetState(), WQC_STATE_FAILED);
    EXPECT_TRUE(net->NeedReconnect()) << "a logged-in link is worth reconnecting";
    CString host;
    int curPort = 0;
    ASSERT_TRUE(net->GetCurServer(host, curPort));
    EXPECT_EQ(host, CString("127.0.0.1"));
    EXPECT_EQ(curPort, port);

    ASSERT_TRUE(server.Start(port));
    net->Reconnect();
    ASSERT_TRUE(wqc::PumpUntil([&] { return net->GetState() == WQC_STATE_CONNECTED; }));
    // The list holds both rounds in order, so Reconnect has to report the same two steps as the
    // first connect.
    EXPECT_EQ(status.events, (std::vector<StatusEvent>{{WQC_EVENT_STARTING, WQC_STATE_CONNECTING},
                                                       {WQC_EVENT_CONNECT, WQC_STATE_CONNECTED},
                                                       {WQC_EVENT_LOST, WQC_STATE_FAILED},
                                                       {WQC_EVENT_STARTING, WQC_STATE_CONNECTING},
                                                       {WQC_EVENT_CONNECT, WQC_STATE_CONNECTED}}));
    EXPECT_EQ(Echo("back"), "back");
    EXPECT_FALSE(net->NeedReconnect());
}

TEST_F(Connection, ConnectingToNothingFails)
{
    const uint16_t port = server.Port();
    server.Stop();
    ASSERT_TRUE(net->Connect("127.0.0.1", port, 0));
    ASSERT_TRUE(wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_CONNECT, WQC_STATE_FAILED); }));
    EXPECT_EQ(net->GetState(), WQC_STATE_FAILED);
    EXPECT_FALSE(net->NeedReconnect());
    // An empty host, port 0 and a port above 65535 are refused by the call itself, unlike the dead
    // port above, whose failure comes as an event.
    EXPECT_FALSE(net->Connect("", 80, 0));
    EXPECT_FALSE(net->Connect("127.0.0.1", 0, 0));
    EXPECT_FALSE(net->Connect("127.0.0.1", 70000, 0));
}

TEST_F(Connection, KeepAliveHoldsAQuietLinkAndASilentServerHitsTheTimeOut)
{
    pelvar::ManualClock clock;
    // Declared after the clock it refers to, so it is destroyed first.
    pelvar::ScopedClock scoped(clock);
    // With 4000 as the time-out, a keep-alive is due after 2000 of silence. The manual clock moves
    // only through Advance, so the test does not depend on real time.
    net->SetTimeout(4000);
    ConnectNow();

    // Half the time-out of quiet: a keep-alive goes out and its answer keeps the link.
    clock.Advance(2000);
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.PingCount() == 1; }));
    EXPECT_EQ(Echo("x"), "x"); // the answer to the keep-alive came before this one
    clock.Advance(2000);
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.PingCount() == 2; }));
    EXPECT_EQ(Echo("y"), "y");
    EXPECT_FALSE(status.Saw(WQC_EVENT_LOST, WQC_STATE_FAILED));

    // A server that stops answering is given up after the whole time-out.
    server.SetStalled(true);
    // Half the time-out does not end the link yet. The 2001 that follow bring the silence to 4001,
    // just over the limit.
    clock.Advance(2000);
    wqc::PumpEvents();
    EXPECT_EQ(net->GetState(), WQC_STATE_CONNECTED);
    clock.Advance(2001);
    ASSERT_TRUE(wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_LOST, WQC_STATE_FAILED); }));
}

TEST_F(Connection, AProxyThatNeverAnswersHitsTheConnectTimeOut)
{
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    server.SetStalled(true); // takes the link, answers nothing: a hung proxy
    // The proxy address is that of the stalled server itself, so the link to the proxy opens and
    // its handshake stays unanswered.
    WQC_PROXYINFO proxy{};
    std::strcpy(proxy.szHost, "127.0.0.1");
    proxy.nPort = server.Port();
    proxy.nType = WQC_PROXY_SOCKS5;
    net->EnableProxy(TRUE);
    net->SetProxy(&proxy);
    net->SetTimeout(4000);
    ASSERT_TRUE(net->Connect("127.0.0.1", 1, 0));
    // Waiting for the accept makes sure that the clock moves while the proxy handshake is pending.
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.AcceptedCount() == 1; }));
    clock.Advance(4000);
    ASSERT_TRUE(wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_CONNECT, WQC_STATE_FAILED); }));
    EXPECT_EQ(net->GetState(), WQC_STATE_FAILED);
}

TEST_F(Connection, EveryProxyKindCarriesTheProtocol)
{
    const struct
    {
        int type;
        const char* host;
        const char* logged;
        bool auth;
    } cases[] = {
        {WQC_PROXY_SOCKS4, "localhost", "socks4 127.0.0.1:", false},
        {WQC_PROXY_SOCKS4A, "localhost", "socks4a localhost:", false},
        {WQC_PROXY_SOCKS5, "localhost", "socks5 localhost:", false},
        {WQC_PROXY_SOCKS5_AUTH, "127.0.0.1", "socks5 127.0.0.1:", true},
        {WQC_PROXY_HTTP, "127.0.0.1", "connect 127.0.0.1:", false},
        {WQC_PROXY_HTTP_AUTH, "localhost", "connect localhost:", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        testkit::TinyProxy tiny;
        if (c.auth)
            tiny.RequireCredentials("user", "secret");
        ASSERT_TRUE(tiny.Start());
        WQC_PROXYINFO proxy{};
        std::strcpy(proxy.szHost, "127.0.0.1");
        proxy.nPort = tiny.Port();
        std::strcpy(proxy.szUser, "user");
        std::strcpy(proxy.szPassword, "secret");
        proxy.nType = static_cast<WORD>(c.type);
        // The proxy is set before Connect and replaced on the same object in each round, so a
        // round also shows that nothing of the previous kind is left.
        net->EnableProxy(TRUE);
        net->SetProxy(&proxy);
        ConnectNow(c.host);
        EXPECT_EQ(Echo("through"), "through");
        const std::string expected = c.logged + std::to_string(server.Port());
        // The whole log is compared: one entry, so neither connecting nor the echo opened a second
        // tunnel.
        EXPECT_EQ(tiny.Log(), std::vector<std::string>{expected});
        net->Close();
        tiny.Stop();
    }
}

TEST_F(Connection, AProxyRefusingTheCredentialsFailsTheConnect)
{
    for (int type : {WQC_PROXY_SOCKS5_AUTH, WQC_PROXY_HTTP_AUTH})
    {
        SCOPED_TRACE(type);
        // Without this the second kind would find the failure of the first and pass at once.
        status.events.clear();
        testkit::TinyProxy tiny;
        tiny.RequireCredentials("user", "secret");
        ASSERT_TRUE(tiny.Start());
        WQC_PROXYINFO proxy{};
        std::strcpy(proxy.szHost, "127.0.0.1");
        proxy.nPort = tiny.Port();
        std::strcpy(proxy.szUser, "user");
        std::strcpy(proxy.szPassword, "wrong");
        proxy.nType = static_cast<WORD>(type);
        net->EnableProxy(TRUE);
        net->SetProxy(&proxy);
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port(), 0));
        ASSERT_TRUE(
            wqc::PumpUntil([&] { return status.Saw(WQC_EVENT_CONNECT, WQC_STATE_FAILED); }));
        // The server's own count has to stay 0 over both rounds, so a connection that went round
        // the refusing proxy would show here.
        EXPECT_EQ(server.AcceptedCount(), 0) << "nothing reached the server";
        tiny.Stop();
    }
}

TEST_F(Connection, RemoveRequestForgetsEveryRequestOfThePacketId)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kSubscribePacket, "sub");
    req->AddRef();
    auto log = req->log;
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 1; }));
    EXPECT_TRUE(net->HasRequest(req));
    // The connection forgets the request although its owner still holds a reference, and the
    // server has to be told as well.
    net->RemoveRequest(QuoteServer::kSubscribePacket);
    EXPECT_FALSE(net->HasRequest(req));
    const uint32_t tag = ReceivedWithBody("sub").at(0).tag;
    // The push comes after the server has seen the cancel, and the echo behind it gives anything
    // sent for the old tag time to arrive.
    ASSERT_TRUE(wqc::PumpUntil([&] { return ServerSawCancel(tag); }));
    server.Push(QuoteServer::kSubscribePacket,
                [](const QuotePacket&) { return std::string("late"); });
    EXPECT_EQ(Echo("sync"), "sync");
    EXPECT_EQ(log->replies.size(), 1u);
    req->Release();
}

TEST_F(Connection, SendExRefusesWithoutALinkAndLeavesTheRequestToItsOwner)
{
    auto* req = new TestRequest(QuoteServer::kEchoPacket, "x");
    EXPECT_FALSE(net->SendEx(req));
    EXPECT_FALSE(net->HasRequest(req));
    // A new request starts with one reference. Send takes it over; a refused SendEx does not, so a
    // single Release frees the request.
    req->Release(); // the owner's to free
    EXPECT_EQ(TestRequest::Live(), 0);

    ConnectNow();
    auto* ok = new TestRequest(QuoteServer::kEchoPacket, "accepted");
    ok->statusAfterReply = 5;
    auto log = ok->log;
    // Once accepted, the request belongs to the connection, and the test does not release it.
    EXPECT_TRUE(net->SendEx(ok));
    ASSERT_TRUE(wqc::PumpUntil([&] { return !log->replies.empty(); }));
}

TEST_F(Connection, AWriterWithoutSendHeadSendsNothing)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kEchoPacket, "silent");
    req->sendOnWrite = false;
    auto log = req->log;
    net->Send(req);
    EXPECT_EQ(Echo("other"), "other");
    // The writer was asked once and not again, and the echo queued behind it still went out.
    EXPECT_EQ(log->writes, 1);
    EXPECT_TRUE(ReceivedWithBody("silent").empty());
}

TEST_F(Connection, ARequestSentAgainGetsANewTagAndTheOldOneIsCancelled)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kSubscribePacket, "page 1");
    req->AddRef();
    auto log = req->log;
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 1; }));
    req->SetBody("page 2");
    // The same object is sent while it is still registered. The new tag separates replies to "page
    // 2" from those to "page 1", and the server has to end with one subscription, not two.
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return log->replies.size() == 2; }));
    EXPECT_EQ(log->replies[1], "page 2");
    const uint32_t oldTag = ReceivedWithBody("page 1").at(0).tag;
    EXPECT_NE(ReceivedWithBody("page 2").at(0).tag, oldTag);
    ASSERT_TRUE(wqc::PumpUntil([&] { return ServerSawCancel(oldTag); }));
    EXPECT_TRUE(wqc::PumpUntil(
        [&] { return server.SubscriptionCount(QuoteServer::kSubscribePacket) == 1; }));
    req->SetStatus(4);
    req->Release();
}

TEST_F(Connection, ReleasingTheConnectionFromItsOwnCallbacksIsSafe)
{
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kSubscribePacket, "bye");
    DataListener listener;
    // ReleaseNetwork sets net to null, which is what the wait below looks for. The connection is
    // released while it is still telling this listener.
    listener.onData = [&](CNetworkData*) { INetwork::ReleaseNetwork(&net); };
    req->AddListener(&listener);
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return net == nullptr; }));
    wqc::PumpEvents();
    EXPECT_EQ(TestRequest::Live(), 0);

    // A status listener that closes the link as soon as it opens.
    net = INetwork::CreateNetwork(0);
    StatusListener closer;
    closer.onEvent = [&](int kind, int state)
    {
        if (kind == WQC_EVENT_CONNECT && state == WQC_STATE_CONNECTED)
            net->Close();
    };
    net->SetStatusListener(&closer);
    // Queued before the link exists, so the request is still unwritten when the listener closes
    // the link.
    auto* queued = new TestRequest(QuoteServer::kEchoPacket, "queued");
    net->Send(queued);
    ASSERT_TRUE(net->Connect("127.0.0.1", server.Port(), 0));
    // The listener stores the event before it runs its hook, so the wait can end although Close
    // was called from inside it.
    ASSERT_TRUE(wqc::PumpUntil([&] { return closer.Saw(WQC_EVENT_CONNECT, WQC_STATE_CONNECTED); }));
    wqc::PumpEvents();
    EXPECT_EQ(net->GetState(), WQC_STATE_IDLE);
    EXPECT_EQ(TestRequest::Live(), 0) << "Close drops the queue";

    // A status listener that gives the connection back while Connect is telling it.
    StatusListener releaser;
    releaser.onEvent = [&](int kind, int)
    {
        if (kind == WQC_EVENT_STARTING)
            INetwork::ReleaseNetwork(&net);
    };
    net->SetStatusListener(&releaser);
    // The callback sets net to null while Connect is still running, so the call goes through a
    // second pointer. The object has to last until Connect returns.
    INetwork* same = net;
    EXPECT_TRUE(same->Connect("127.0.0.1", server.Port(), 0));
    EXPECT_EQ(net, nullptr);
    wqc::PumpEvents();
    // After the release in STARTING no further event may reach the listener, neither a connect nor
    // a failure.
    EXPECT_EQ(releaser.events.size(), 1u);
}

TEST_F(Connection, TheSharedConnectionIsOneObjectUntilItsLastRelease)
{
    INetwork* a = INetwork::CreateNetwork(1);
    INetwork* b = INetwork::CreateNetwork(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // An unknown kind yields null rather than a connection.
    EXPECT_EQ(INetwork::CreateNetwork(7), nullptr);
    // Sets the caller's pointer to null and gives up one of two references; b can still connect.
    INetwork::ReleaseNetwork(&a);
    EXPECT_EQ(a, nullptr);
    ASSERT_TRUE(b->Connect("127.0.0.1", server.Port(), 0));
    ASSERT_TRUE(wqc::PumpUntil([&] { return b->GetState() == WQC_STATE_CONNECTED; }));
    INetwork::ReleaseNetwork(&b);
    INetwork* c = INetwork::CreateNetwork(1);
    // The idle state tells the new object from the old one, which was connected when it was
    // released.
    EXPECT_EQ(c->GetState(), WQC_STATE_IDLE) << "a new shared connection after the last release";
    INetwork::ReleaseNetwork(&c);
}

TEST_F(Connection, TheTestServerAnswersTheClock)
{
    server.SetClock([] { return std::vector<int32_t>{20240607, 93001, 20240606, 150000}; });
    ConnectNow();
    auto* req = new TestRequest(QuoteServer::kClockPacket, "");
    std::vector<int32_t> values;
    req->onRead = [&](CBuffer& b)
    {
        // Takes whole 32-bit values while at least four bytes remain, since ReadInt throws when
        // the buffer is too short.
        while (b.GetBufferLen() >= 4)
            values.push_back(b.ReadInt());
    };
    auto log = req->log;
    net->Send(req);
    ASSERT_TRUE(wqc::PumpUntil([&] { return !log->replies.empty(); }));
    EXPECT_EQ(values, (std::vector<int32_t>{20240607, 93001, 20240606, 150000}));
    // The log copied the reply before the hook consumed it: four values of four bytes.
    EXPECT_EQ(log->replies[0].size(), 16u);
    req->SetStatus(4); // the clock stays registered (status 2) until its owner ends it
    net->Close();
}

namespace
{

class KickApp : public CWinApp
{
};

// The main window: keeps the kick-out notices, then handles them.
class KickWatcher : public testsupport::RecordingWindow<CWnd>
{
public:
    KickWatcher()
    {
        filter = testsupport::OnlyMessages({wqc::kKickOutMessage});
        kept = testsupport::KeptMessage::HandedOn;
    }
};

} // namespace

TEST_F(Connection, AKickFromTheServerReachesTheMainWindow)
{
    KickApp app;
    KickWatcher main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // The kick is delivered to the window the application names as its main one.
    app.m_pMainWnd = &main;
    ConnectNow();
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.ConnectionCount() == 1; })); // server side up
    server.KickOut(2);
    ASSERT_TRUE(wqc::PumpUntil([&] { return !main.messages.empty(); }));
    EXPECT_EQ(main.messages[0].wParam, 2u);
    EXPECT_EQ(main.messages[0].lParam, 0);
    EXPECT_EQ(net->GetState(), WQC_STATE_CONNECTED) << "the main window decides what follows";
    // Cleared before the window is destroyed, so the application does not keep pointing to it.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(Connection, TheWrittenRequestsObserverHearsEachRequestOnTheWire)
{
    std::vector<WORD> written;
    // The observer is set for the whole program and refers to a local vector, so it has to be
    // removed before the test ends.
    wqc::SetRequestWrittenObserver([&](WORD wPacketId) { written.push_back(wPacketId); });
    ConnectNow();
    // A request cancelled before its turn never reaches the wire.
    auto* cancelled = new TestRequest(QuoteServer::kEchoPacket + 1, "never");
    cancelled->AddRef();
    net->Send(cancelled);
    cancelled->SetStatus(4);
    cancelled->Release();
    EXPECT_EQ(Echo("one"), "one");
    EXPECT_EQ(Echo("two"), "two");
    wqc::SetRequestWrittenObserver(nullptr);
    // Sent after the observer was removed. A third entry in the list would show that it was still
    // being called.
    EXPECT_EQ(Echo("unheard"), "unheard");
    EXPECT_EQ(written, (std::vector<WORD>{QuoteServer::kEchoPacket, QuoteServer::kEchoPacket}));
}
