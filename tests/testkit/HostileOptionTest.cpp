// The quote server's hostile settings as the program's `--hostile` option gives them, and the
// kinds that act beyond one reply (flood, garbage, stall, dropall, kick), seen from a client
// that reads the bytes as they come.
#include "testkit/LoopbackClient.h"
#include "testkit/QuoteServer.h"

#include "platform/wqc/PacketHead.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using testkit::Hostile;
using testkit::HostileReplies;
using testkit::QuoteServer;

namespace
{

// A plain socket to the server: frames out, raw bytes in.
class HostileOptionClient
{
public:
    // A negative descriptor means that no connection was made. The constructor cannot report that,
    // so each test asserts Connected() before it sends.
    explicit HostileOptionClient(uint16_t port) : m_fd(testkit::ConnectLoopback(port)) {}
    ~HostileOptionClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The destructor closes the descriptor, so a copy would close it a second time, perhaps after
    // the system had given the same number to another socket.
    HostileOptionClient(const HostileOptionClient&) = delete;
    HostileOptionClient& operator=(const HostileOptionClient&) = delete;

    bool Connected() const { return m_fd >= 0; }

    // One send must take the whole frame, which holds for the few bytes the tests use. A failed
    // ASSERT returns from this helper only: the test is marked failed but runs on to its next
    // line.
    void Send(uint16_t packetId, uint32_t tag, uint16_t flags, const std::string& body)
    {
        const std::string frame = QuoteServer::Frame(packetId, tag, flags, body);
        ASSERT_EQ(static_cast<ssize_t>(frame.size()), ::send(m_fd, frame.data(), frame.size(), 0));
    }

    // Everything that arrives until the link is quiet for quietMs; `closed` tells whether the
    // server closed the link meanwhile.
    std::string Drain(int quietMs, bool& closed)
    {
        std::string out;
        closed = false;
        for (;;)
        {
            // The wait starts anew after every chunk, so quietMs is the length of the silence and
            // not a limit on the whole call. On a link that stays open, each Drain therefore costs
            // at least quietMs.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0)
                return out;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
            // Zero is an orderly close and a negative value an error such as a reset. Both count
            // as closed, and the bytes read before are still returned.
            if (got <= 0)
            {
                closed = true;
                return out;
            }
            out.append(buffer, static_cast<size_t>(got));
        }
    }
    // For checks that only compare bytes: whether the link was closed is dropped here.
    std::string Drain(int quietMs = 300)
    {
        bool closed = false;
        return Drain(quietMs, closed);
    }

private:
    int m_fd = -1;
};

// The exact bytes of an undamaged echo answer. Tests compare them with all that Drain read, so a
// missing byte, an extra byte or a second frame fails the check.
std::string EchoReply(uint32_t tag, const std::string& body)
{
    return QuoteServer::Frame(QuoteServer::kEchoPacket, tag, wqc::kHeadFlagReply, body);
}

// A kick answers no request, so packet id and tag are 0, and the body is the single reason byte.
std::string KickFrame(uint8_t reason)
{
    return QuoteServer::Frame(0, 0, wqc::kHeadFlagKick, std::string(1, static_cast<char>(reason)));
}

class HostileOptionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override { server.Stop(); }

    // One option text can yield several settings, one for each packet id it names. Further calls
    // add to the earlier settings instead of replacing them.
    void Use(const char* option)
    {
        std::vector<HostileReplies> settings;
        std::string error;
        ASSERT_TRUE(testkit::ParseHostileOption(option, settings, error)) << error;
        for (const HostileReplies& h : settings)
            server.AddHostile(h);
    }

    QuoteServer server;
};

} // namespace

TEST(HostileOptionParse, ReadsModePacketsPassAndCount)
{
    // The packets column also gives the expected number of settings: "random:21301,21420@1*3"
    // becomes two, each with pass 1 and count 3. Without "@" pass is 0, and without "*" count is
    // 1.
    struct Case
    {
        const char* text;
        Hostile kind;
        std::vector<uint16_t> packets;
        int pass;
        int count;
    };
    const Case cases[] = {
        {"short:21603", Hostile::ShortBody, {21603}, 0, 1},
        {"cut:21603", Hostile::CutFrame, {21603}, 0, 1},
        {"random:21301,21420@1*3", Hostile::RandomBytes, {21301, 21420}, 1, 3},
        {"trickle:21103*2", Hostile::Trickle, {21103}, 0, 2},
        {"lengthpast:1@4", Hostile::LengthPastFrame, {1}, 4, 1},
        {"lengthcap:1", Hostile::LengthPastCap, {1}, 0, 1},
        {"foreign:21420", Hostile::ForeignGoods, {21420}, 0, 1},
        {"drop:21420", Hostile::Drop, {21420}, 0, 1},
        {"flood:22001", Hostile::Flood, {22001}, 0, 1},
        {"garbage:21301", Hostile::Garbage, {21301}, 0, 1},
        {"stall:21420", Hostile::Stall, {21420}, 0, 1},
        {"dropall:21103@2", Hostile::DropAll, {21103}, 2, 1},
        // No packet named: every packet id.
        {"kick", Hostile::Kick, {0}, 0, 1},
        {"garbage*5", Hostile::Garbage, {0}, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<HostileReplies> settings;
        std::string error;
        ASSERT_TRUE(testkit::ParseHostileOption(c.text, settings, error)) << error;
        // This has to be an ASSERT, because the loop below indexes c.packets by the size of
        // settings.
        ASSERT_EQ(c.packets.size(), settings.size());
        for (size_t i = 0; i < settings.size(); ++i)
        {
            EXPECT_EQ(c.kind, settings[i].kind);
            EXPECT_EQ(c.packets[i], settings[i].packetId);
            EXPECT_EQ(c.pass, settings[i].pass);
            EXPECT_EQ(c.count, settings[i].count);
        }
    }
}

TEST(HostileOptionParse, RefusesWhatItCannotRead)
{
    // Modes are case-sensitive, packet ids run from 1 to 65535, a count is at least 1, "@" comes
    // before "*", and nothing may follow the last number. Id 0 cannot be written out, since it
    // stands for every packet in a parsed setting. A refusal leaves no partial result: "cut:1,,2"
    // yields no setting for packet 1 either.
    for (const char* text : {"", "bogus", "Cut:21603", "cut:", "cut:0", "cut:65536", "cut:21603x",
                             "cut:1,,2", "cut:1,", "cut*0", "cut*", "cut@", "cut@-1", "cut*2@1",
                             "cut:-5", "cut:99999999999999", "cut 21603", "cut:21603*1x"})
    {
        SCOPED_TRACE(text);
        std::vector<HostileReplies> settings;
        std::string error;
        EXPECT_FALSE(testkit::ParseHostileOption(text, settings, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(settings.empty());
    }
}

TEST_F(HostileOptionTest, SettingsOfSeveralPacketsActSideBySide)
{
    // Packet 1 is damaged once after one passes; packet 2 (echo and keep) is flooded.
    Use("short:1@1");
    Use("flood:2");
    HostileOptionClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send(QuoteServer::kEchoPacket, 1, 0, "abcd");
    EXPECT_EQ(EchoReply(1, "abcd"), client.Drain());
    client.Send(QuoteServer::kEchoPacket, 2, 0, "abcd");
    // The pass of 1 was used up by tag 1, so the damage falls on tag 2: half of the four bytes
    // come back, in a frame whose head is built for two. Tag 3 is whole again because the count
    // was 1.
    EXPECT_EQ(EchoReply(2, "ab"), client.Drain());
    client.Send(QuoteServer::kEchoPacket, 3, 0, "abcd");
    EXPECT_EQ(EchoReply(3, "abcd"), client.Drain());

    client.Send(QuoteServer::kSubscribePacket, 4, 0, "xy");
    std::string flood;
    // The number of repeats is read from a default HostileReplies, so the test follows a change of
    // that default. Each repeat carries the same tag.
    for (int i = 0; i < HostileReplies().floodTimes; ++i)
        flood += QuoteServer::Frame(QuoteServer::kSubscribePacket, 4, wqc::kHeadFlagReply, "xy");
    EXPECT_EQ(flood, client.Drain());
    // Hostile acts are counted, not frames: one short reply and one flood make 2.
    EXPECT_EQ(2, server.HostileCount());
}

TEST_F(HostileOptionTest, GarbageIsNoFrameAndTheLinkStays)
{
    Use("garbage:1");
    HostileOptionClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send(QuoteServer::kEchoPacket, 7, 0, "hello");
    bool closed = true;
    const std::string garbage = client.Drain(300, closed);
    EXPECT_FALSE(closed);
    // DecodeHead is given a pointer without a length, so the size must be asserted before the
    // bytes are decoded.
    ASSERT_EQ(static_cast<size_t>(HostileReplies().garbageBytes), garbage.size());
    wqc::PacketHead head;
    EXPECT_NE(wqc::HeadError::None,
              wqc::DecodeHead(reinterpret_cast<const BYTE*>(garbage.data()), head));
    EXPECT_EQ(std::string::npos, garbage.find("hello"));
    // The count ran out: the next request is answered.
    client.Send(QuoteServer::kEchoPacket, 8, 0, "hello");
    EXPECT_EQ(EchoReply(8, "hello"), client.Drain());
}

TEST_F(HostileOptionTest, StallAnswersNeitherTheRequestNorLetsItsHandlerRun)
{
    // Counts the handler's runs, which tells a request that never reached the handler from one
    // whose answer was merely held back.
    int handled = 0;
    server.Handle(21420,
                  [&](testkit::QuoteSession& s, const testkit::QuotePacket& p)
                  {
                      ++handled;
                      s.Reply(p, "done");
                  });
    Use("stall:21420");
    HostileOptionClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send(21420, 1, 0, "a");
    bool closed = true;
    EXPECT_EQ("", client.Drain(400, closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(0, handled);
    // Keep-alives and other packets go on, and so does the next request of the packet.
    client.Send(0, 0, wqc::kHeadFlagPing, "");
    // The answer to a ping carries the ping flag beside the reply flag.
    EXPECT_EQ(QuoteServer::Frame(0, 0, wqc::kHeadFlagReply | wqc::kHeadFlagPing, ""),
              client.Drain());
    client.Send(QuoteServer::kEchoPacket, 2, 0, "e");
    EXPECT_EQ(EchoReply(2, "e"), client.Drain());
    client.Send(21420, 3, 0, "a");
    EXPECT_EQ(QuoteServer::Frame(21420, 3, wqc::kHeadFlagReply, "done"), client.Drain());
    // Only tag 3 ran the handler. A value of 2 would mean that the stalled request had been
    // handled late.
    EXPECT_EQ(1, handled);
}

TEST_F(HostileOptionTest, DropAllAndKickReachEveryConnection)
{
    // Both settings watch packet 1. Tag 1 meets the kick, tag 2 is the one request the dropall
    // lets pass, and tag 3 sets it off. The request spent on the kick must not count towards the
    // dropall's pass, or tag 2 would go unanswered.
    Use("kick:1");
    Use("dropall:1@1");
    HostileOptionClient first(server.Port());
    HostileOptionClient second(server.Port());
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(second.Connected());
    // Both links are up before the kick goes out.
    second.Send(QuoteServer::kSubscribePacket, 9, 0, "s");
    // A finished connect only shows that the system has queued the link. This reply shows that the
    // server is serving it, so the kick cannot go out too early to reach it.
    EXPECT_EQ(QuoteServer::Frame(QuoteServer::kSubscribePacket, 9, wqc::kHeadFlagReply, "s"),
              second.Drain());

    first.Send(QuoteServer::kEchoPacket, 1, 0, "k");
    bool closed = true;
    EXPECT_EQ(KickFrame(2), first.Drain(300, closed)); // the kick, not the answer
    EXPECT_FALSE(closed);
    // The second client sent nothing since its subscribe reply, so this frame can only come from
    // the kick that the first one set off.
    EXPECT_EQ(KickFrame(2), second.Drain(300, closed));
    EXPECT_FALSE(closed);

    // The kick's count ran out; the dropall let one request through and closes both links now.
    first.Send(QuoteServer::kEchoPacket, 2, 0, "k");
    EXPECT_EQ(EchoReply(2, "k"), first.Drain());
    first.Send(QuoteServer::kEchoPacket, 3, 0, "k");
    // The 2000 ms are an upper bound on each wait: Drain returns as soon as the close is seen.
    first.Drain(2000, closed);
    EXPECT_TRUE(closed);
    second.Drain(2000, closed);
    EXPECT_TRUE(closed);
    // One kick and one dropall, however many links each of them reached.
    EXPECT_EQ(2, server.HostileCount());
}
