// The feed of the quote server program: what each client gets pushed, and when.
#include "testkit/Market.h"
#include "testkit/MarketFeed.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"

#include "platform/win/kernel/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using testkit::GoodsClass;
using testkit::Market;
using testkit::MarketGoods;
using testkit::QuotePacket;

namespace
{

const DWORD kFeedDate = 20251110;
constexpr uint16_t kValue = testkit::QuoteListService::kValuePacket;

// A client of the quote protocol over a plain socket: frames out, frames in.
class FeedClient
{
public:
    explicit FeedClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~FeedClient() { ::close(m_fd); }
    FeedClient(const FeedClient&) = delete;
    FeedClient& operator=(const FeedClient&) = delete;

    bool Connected() const { return m_connected; }

    void Send(uint16_t packetId, uint32_t tag, uint16_t flags, const std::string& body)
    {
        const std::string frame = testkit::QuoteServer::Frame(packetId, tag, flags, body);
        ASSERT_EQ(static_cast<ssize_t>(frame.size()), ::send(m_fd, frame.data(), frame.size(), 0));
    }

    // The next frame, or false when none is whole within ms.
    bool Next(QuotePacket& packet, int ms)
    {
        std::string head;
        if (!Read(head, 16, ms))
            return false;
        auto u16 = [&](size_t at)
        {
            return static_cast<uint16_t>(static_cast<uint8_t>(head[at]) |
                                         static_cast<uint8_t>(head[at + 1]) << 8);
        };
        const uint32_t length = u16(4) | static_cast<uint32_t>(u16(6)) << 16;
        packet.packetId = u16(2);
        packet.tag = u16(8) | static_cast<uint32_t>(u16(10)) << 16;
        packet.flags = u16(12);
        return Read(packet.body, length, 2000);
    }

private:
    bool Read(std::string& out, size_t n, int ms)
    {
        out.clear();
        while (out.size() < n)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return false;
            char buffer[65536];
            const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof(buffer), n - out.size()), 0);
            if (got <= 0)
                return false;
            out.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    int m_fd = -1;
    bool m_connected = false;
};

std::string ValueRequest(const std::vector<uint32_t>& ids)
{
    testkit::BodyWriter w;
    w.I16(static_cast<int16_t>(ids.size()));
    for (uint32_t id : ids)
        w.I32(static_cast<int32_t>(id));
    return w.Data();
}

// The count and the first goods id of a value-data reply.
std::pair<int, uint32_t> ValueHead(const std::string& body)
{
    if (body.size() < 6)
        return {-1, 0};
    auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(body[at])); };
    return {static_cast<int>(byte(0) | byte(1) << 8),
            byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24};
}

class MarketFeedTest : public ::testing::Test
{
protected:
    MarketFeedTest() : m_scope(m_clock)
    {
        m_clock.SetUnixMs(Market::UnixMsAt(kFeedDate, 100000));
        EXPECT_TRUE(m_server.Start(0));
    }
    ~MarketFeedTest() override { m_server.Stop(); }

    // Shares of the market: trading ones and a suspended one.
    std::vector<uint32_t> Shares(bool suspended, size_t n) const
    {
        std::vector<uint32_t> ids;
        for (const MarketGoods& g : m_market.Goods())
        {
            if (g.cls == GoodsClass::AShare && g.suspended == suspended && g.listDate < kFeedDate &&
                ids.size() < n)
                ids.push_back(g.id);
        }
        return ids;
    }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scope;
    Market m_market{5, kFeedDate};
    testkit::QuoteServer m_server;
    testkit::MarketFeed m_feed{m_server, m_market, testkit::LoginServerConfig{}};
};

} // namespace

// Two clients keep value-data requests with the same tag (tags are the connection's own): each
// is pushed its own goods, only those that traded, and only on the value data's rhythm.
TEST_F(MarketFeedTest, EachClientIsPushedTheValuesOfItsOwnGoodsThatTraded)
{
    const std::vector<uint32_t> trading = Shares(false, 2);
    const std::vector<uint32_t> suspended = Shares(true, 1);
    ASSERT_EQ(2u, trading.size());
    ASSERT_EQ(1u, suspended.size());
    FeedClient one(m_server.Port());
    FeedClient two(m_server.Port());
    ASSERT_TRUE(one.Connected());
    ASSERT_TRUE(two.Connected());
    one.Send(kValue, 7, 0, ValueRequest({trading[0], suspended[0]}));
    two.Send(kValue, 7, 0, ValueRequest({trading[1]}));
    QuotePacket reply;
    ASSERT_TRUE(one.Next(reply, 5000));
    EXPECT_EQ(2, ValueHead(reply.body).first);
    ASSERT_TRUE(two.Next(reply, 5000));
    EXPECT_EQ((std::pair<int, uint32_t>{1, trading[1]}), ValueHead(reply.body));

    // A minute later: the first second of the feed pushes no value data, the third does.
    m_clock.Advance(60 * 1000);
    m_feed.Second(1);
    EXPECT_FALSE(one.Next(reply, 200));
    EXPECT_FALSE(two.Next(reply, 50));
    m_feed.Second(3);
    ASSERT_TRUE(one.Next(reply, 5000));
    EXPECT_EQ(kValue, reply.packetId);
    EXPECT_EQ(7u, reply.tag);
    EXPECT_EQ((std::pair<int, uint32_t>{1, trading[0]}), ValueHead(reply.body));
    ASSERT_TRUE(two.Next(reply, 5000));
    EXPECT_EQ((std::pair<int, uint32_t>{1, trading[1]}), ValueHead(reply.body));

    // Nothing traded since: nothing goes out. A cancelled request is pushed no more.
    m_feed.Second(6);
    EXPECT_FALSE(one.Next(reply, 200));
    two.Send(kValue, 7, 2, "");
    for (int i = 0; i < 100 && m_server.SubscriptionCount(kValue) != 1; ++i)
        one.Next(reply, 20);
    ASSERT_EQ(1, m_server.SubscriptionCount(kValue));
    m_clock.Advance(60 * 1000);
    m_feed.Second(9);
    ASSERT_TRUE(one.Next(reply, 5000));
    EXPECT_EQ((std::pair<int, uint32_t>{1, trading[0]}), ValueHead(reply.body));
    EXPECT_FALSE(two.Next(reply, 200));
}
