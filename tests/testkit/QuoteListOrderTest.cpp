// The quote server's sorted lists answered from the order it keeps for the clock's second: the
// same orders a sort made afresh gives, renewed when the clock moves on (or back), and every
// page a slice of the whole order.
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"

#include "tests/testkit/FrameClientSupport.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "platform/win/kernel/Clock.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testkit::GoodsClass;
using testkit::Market;
using testkit::MarketGoods;
using testkit::QuoteListService;
using testkit::QuotePacket;

namespace
{

const DWORD kOrderDate = 20261216;

struct SortCase
{
    int16_t field;
    uint8_t dir;
};

// Prices, amounts, a change (whose 0.00 is a value), a text, the goods' own order and the
// main force, each way.
const SortCase kOrderCases[] = {
    {FIELD_LAST, 1},      {FIELD_LAST, 0xFF},      {FIELD_VOLUME, 1},     {FIELD_VOLUME, 0xFF},
    {FIELD_CHANGEPCT, 1}, {FIELD_CHANGEPCT, 0xFF}, {FIELD_PREFIX, 1},     {FIELD_PREFIX, 0xFF},
    {FIELD_NAME, 1},      {FIELD_NAME, 0xFF},      {FIELD_MAINNET, 0xFF}, {FIELD_LAST, 0},
};

using OrderClient = testsupport::QuoteFrameClient;

// A sorted page as the server sends it: the total, the first row and the ids.
struct OrderPage
{
    int total = -1;
    int first = -1;
    std::vector<uint32_t> ids;
};

bool ReadOrderPage(const std::string& body, OrderPage& page)
{
    // kind 1, sequence, extra values a row (none asked), total, first, count, ids.
    if (body.size() < 10 || body[0] != 1 || body[3] != 0)
        return false;
    page.total = static_cast<int16_t>(OrderClient::U16(body, 4));
    page.first = static_cast<int16_t>(OrderClient::U16(body, 6));
    const size_t n = OrderClient::U16(body, 8);
    if (body.size() != 10 + 4 * n)
        return false;
    page.ids.clear();
    for (size_t i = 0; i < n; ++i)
        page.ids.push_back(OrderClient::U16(body, 10 + 4 * i) |
                           static_cast<uint32_t>(OrderClient::U16(body, 12 + 4 * i)) << 16);
    return true;
}

class QuoteListOrderTest : public ::testing::Test
{
protected:
    QuoteListOrderTest() : m_scope(m_clock) { At(100000); }

    void At(DWORD hhmmss) { m_clock.SetUnixMs(Market::UnixMsAt(kOrderDate, hhmmss)); }

    // What a service that has sorted nothing yet answers at the clock.
    std::vector<uint32_t> Fresh(const std::vector<uint32_t>& ids, int16_t field, uint8_t dir)
    {
        testkit::QuoteServer server;
        QuoteListService lists(server, m_market);
        return lists.Sorted(ids, field, dir);
    }

    // The sets the tests sort: every A share, a block's members, and a list of shares of both
    // exchanges out of order with a goods the market does not know and one named twice.
    std::vector<std::vector<uint32_t>> Sets() const
    {
        std::vector<uint32_t> all = m_lists.GroupGoods(0, "", "");
        std::vector<uint32_t> block;
        for (DWORD id : m_market.BlockMembers(m_market.Blocks().front()))
            block.push_back(id);
        std::vector<uint32_t> mixed;
        for (size_t i = 0; i < all.size(); i += 7)
            mixed.push_back(all[(i * 31) % all.size()]);
        mixed.push_back(99999999);
        mixed.push_back(mixed.front());
        return {all, block, mixed};
    }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scope;
    Market m_market{1, kOrderDate};
    testkit::QuoteServer m_server;
    QuoteListService m_lists{m_server, m_market};
};

} // namespace

// Every set, field and direction asked in turn (more of them than the service keeps) and then
// again: each answer is the order a sort made afresh gives in that second.
TEST_F(QuoteListOrderTest, AKeptOrderIsTheFreshSortOfItsSecond)
{
    At(140000);
    const std::vector<std::vector<uint32_t>> sets = Sets();
    ASSERT_GT(sets[1].size(), 5u);
    for (int round = 0; round < 2; ++round)
        for (size_t s = 0; s < sets.size(); ++s)
            for (const SortCase& c : kOrderCases)
                EXPECT_EQ(Fresh(sets[s], c.field, c.dir), m_lists.Sorted(sets[s], c.field, c.dir))
                    << "round " << round << " set " << s << " field " << c.field << " dir "
                    << int(c.dir);

    // And that order is the goods records' own comparison: among the goods with a value, no
    // goods comes before one the records put ahead of it.
    std::map<uint32_t, CGoods> records;
    for (uint32_t id : sets[0])
    {
        testkit::Quote q;
        ASSERT_TRUE(m_market.GetQuote(id, q)) << id;
        m_market.FillGoods(q, records[id]);
    }
    for (const SortCase& c : kOrderCases)
    {
        const std::vector<uint32_t> sorted = m_lists.Sorted(sets[0], c.field, c.dir);
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            const CGoods& a = records.at(sorted[i - 1]);
            const CGoods& b = records.at(sorted[i]);
            if (a.GetValue(c.field) != 0 && b.GetValue(c.field) != 0)
            {
                ASSERT_LE(a.Compare(b, c.field, static_cast<signed char>(c.dir)), 0)
                    << "field " << c.field << " dir " << int(c.dir) << " at " << i;
            }
        }
    }
}

// The market's values move with the clock: an order asked again a few seconds on, and then
// again after the clock was put back, is that second's order, not the one kept before.
TEST_F(QuoteListOrderTest, AnOrderIsSortedAgainWhenTheClockMoves)
{
    const std::vector<uint32_t> all = Sets()[0];
    const DWORD times[] = {100000, 100003, 140000, 100000};
    std::vector<std::vector<uint32_t>> fresh;
    for (DWORD t : times)
    {
        At(t);
        fresh.push_back(Fresh(all, FIELD_CHANGEPCT, 0xFF));
        EXPECT_EQ(fresh.back(), m_lists.Sorted(all, FIELD_CHANGEPCT, 0xFF)) << t;
        // Asked twice within the second: the same order.
        EXPECT_EQ(fresh.back(), m_lists.Sorted(all, FIELD_CHANGEPCT, 0xFF)) << t;
    }
    // The seconds differ: a kept order would have shown the earlier one.
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_NE(fresh[1], fresh[2]);
    EXPECT_EQ(fresh[0], fresh[3]);
}

// Descending is ascending turned round, ties and all, but for the goods without a value of the
// field ("---": suspended, nothing traded), which stay after all others both ways; a change of
// 0.00 is a value. A set's own order breaks no tie.
TEST_F(QuoteListOrderTest, BothDirectionsAreOneOrderWithTheGoodsWithoutAValueLast)
{
    At(100000);
    const std::vector<uint32_t> all = Sets()[0];
    const std::vector<uint32_t> reversed(all.rbegin(), all.rend());
    struct Case
    {
        int16_t field;
        bool zeroIsValue;
    };
    size_t ties = 0;
    size_t unvalued = 0;
    for (const Case& c :
         {Case{FIELD_VOLUME, false}, Case{FIELD_LAST, false}, Case{FIELD_CHANGEPCT, true}})
    {
        const std::vector<uint32_t> up = m_lists.Sorted(all, c.field, 1);
        const std::vector<uint32_t> down = m_lists.Sorted(all, c.field, 0xFF);
        EXPECT_EQ(up, m_lists.Sorted(reversed, c.field, 1)) << c.field;
        EXPECT_EQ(down, m_lists.Sorted(reversed, c.field, 0xFF)) << c.field;
        ASSERT_EQ(all.size(), up.size());
        ASSERT_EQ(all.size(), down.size());

        // The values along the ascending order: the valued goods first, never falling.
        std::vector<INT64> values;
        for (uint32_t id : up)
        {
            testkit::Quote q;
            ASSERT_TRUE(m_market.GetQuote(id, q));
            CGoods goods;
            m_market.FillGoods(q, goods);
            values.push_back(goods.GetValue(c.field));
        }
        size_t valued = up.size();
        if (!c.zeroIsValue)
            while (valued > 0 && values[valued - 1] == 0)
                --valued;
        unvalued += up.size() - valued;
        for (size_t i = 0; i < valued; ++i)
        {
            EXPECT_TRUE(c.zeroIsValue || values[i] != 0) << c.field << " at " << i;
            if (i > 0)
            {
                EXPECT_LE(values[i - 1], values[i]) << c.field << " at " << i;
                ties += values[i - 1] == values[i];
            }
        }
        std::vector<uint32_t> turned(up.begin(), up.begin() + static_cast<std::ptrdiff_t>(valued));
        std::reverse(turned.begin(), turned.end());
        EXPECT_TRUE(std::equal(turned.begin(), turned.end(), down.begin())) << c.field;
        // The goods without a value, last both ways, in the goods' own order turned round.
        std::vector<uint32_t> tail(up.begin() + static_cast<std::ptrdiff_t>(valued), up.end());
        std::reverse(tail.begin(), tail.end());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(),
                               down.begin() + static_cast<std::ptrdiff_t>(valued)))
            << c.field;
    }
    // The cases met what they are about.
    EXPECT_GT(ties, 0u);
    EXPECT_GT(unvalued, 2u);
}

// The grid's pages over the protocol, each way, at every page position and past the end: each
// is the slice of the whole order at its first row, and the total is the whole order's.
TEST_F(QuoteListOrderTest, EveryPageIsTheSliceOfTheWholeOrder)
{
    At(140000);
    ASSERT_TRUE(m_server.Start(0));
    OrderClient client(m_server.Port());
    ASSERT_TRUE(client.Connected());
    const std::vector<uint32_t> all = Sets()[0];
    const int kRows = 37;
    uint32_t tag = 1;
    for (uint8_t dir : {uint8_t{1}, uint8_t{0xFF}})
    {
        const std::vector<uint32_t> whole = Fresh(all, FIELD_CHANGEPCT, dir);
        const int total = static_cast<int>(whole.size());
        std::vector<int> starts;
        for (int start = 0; start < total; start += kRows)
            starts.push_back(start);
        starts.push_back(total - 1);
        starts.push_back(total);
        for (int start : starts)
        {
            // The whole market by its set's name, as the whole-market list asks.
            testkit::BodyWriter w;
            w.I16(static_cast<int16_t>(tag)).U8(1).U8(1).I32(0).String("").String("");
            w.I16(FIELD_CHANGEPCT).U8(dir).I16(kRows).I16(static_cast<int16_t>(start)).U8(0);
            ASSERT_TRUE(client.Send(QuoteListService::kGridPacket, tag, 0, w.Data()));
            QuotePacket reply;
            OrderPage page;
            ASSERT_TRUE(client.Next(reply)) << start;
            ASSERT_TRUE(ReadOrderPage(reply.body, page)) << start;
            EXPECT_EQ(total, page.total);
            EXPECT_EQ(start, page.first);
            const std::vector<uint32_t> slice(whole.begin() + std::min(start, total),
                                              whole.begin() + std::min(start + kRows, total));
            EXPECT_EQ(slice, page.ids) << "dir " << int(dir) << " start " << start;
            ASSERT_TRUE(client.Next(reply)) << start; // the page's rows
            EXPECT_EQ(2, reply.body[0]);
            ++tag;
        }
    }
    m_server.Stop();
}
