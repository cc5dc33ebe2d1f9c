// The feed of the quote server program: what each client gets pushed, and when.
#include "tests/testkit/FrameClientSupport.h"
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

using FeedClient = testsupport::QuoteFrameClient;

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
    ASSERT_TRUE(one.Send(kValue, 7, 0, ValueRequest({trading[0], suspended[0]})));
    ASSERT_TRUE(two.Send(kValue, 7, 0, ValueRequest({trading[1]})));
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
    ASSERT_TRUE(two.Send(kValue, 7, 2, ""));
    for (int i = 0; i < 100 && m_server.SubscriptionCount(kValue) != 1; ++i)
        one.Next(reply, 20);
    ASSERT_EQ(1, m_server.SubscriptionCount(kValue));
    m_clock.Advance(60 * 1000);
    m_feed.Second(9);
    ASSERT_TRUE(one.Next(reply, 5000));
    EXPECT_EQ((std::pair<int, uint32_t>{1, trading[0]}), ValueHead(reply.body));
    EXPECT_FALSE(two.Next(reply, 200));
}
