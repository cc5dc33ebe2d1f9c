// One push round of the full market's value data: every goods' record encoded and written by
// the test server to one client that keeps a value-data request for all of them, beside the
// encoding of the same records alone. The market clock moves a minute between two rounds, so
// that every goods that trades has changed and goes out.
#include "bench/Reference.h"

#include "testkit/LoopbackClient.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"

#include "core/goods/Fields.h"
#include "platform/win/kernel/Clock.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

const DWORD kFeedBenchDate = 20251110;
constexpr uint16_t kValuePacket = testkit::QuoteListService::kValuePacket;

// A client that reads everything the server sends and counts the value-data frames.
class DrainingClient
{
public:
    explicit DrainingClient(uint16_t port)
    {
        m_fd = testkit::ConnectLoopback(port);
        if (m_fd < 0)
            return;
        m_reader = std::thread([this] { Read(); });
    }
    ~DrainingClient()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_reader.joinable())
            m_reader.join();
        ::close(m_fd);
    }

    void Send(const std::string& frame) { ::send(m_fd, frame.data(), frame.size(), 0); }
    int ValueFrames() const { return m_frames.load(); }
    size_t Bytes() const { return m_bytes.load(); }

private:
    bool ReadExactly(std::string& out, size_t n)
    {
        out.resize(n);
        size_t have = 0;
        while (have < n)
        {
            const ssize_t got = ::recv(m_fd, out.data() + have, n - have, 0);
            if (got <= 0)
                return false;
            have += static_cast<size_t>(got);
        }
        return true;
    }
    void Read()
    {
        std::string head;
        std::string body;
        while (ReadExactly(head, 16))
        {
            auto byte = [&](size_t at)
            { return static_cast<uint32_t>(static_cast<uint8_t>(head[at])); };
            const uint32_t length = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
            if (!ReadExactly(body, length))
                return;
            m_bytes += 16 + length;
            if ((byte(2) | byte(3) << 8) == kValuePacket)
                ++m_frames;
        }
    }

    int m_fd = -1;
    std::thread m_reader;
    std::atomic<int> m_frames{0};
    std::atomic<size_t> m_bytes{0};
};

void BM_ValuePushRoundWrittenToAClient(benchmark::State& state)
{
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);
    const int64_t at[2] = {testkit::Market::UnixMsAt(kFeedBenchDate, 100000),
                           testkit::Market::UnixMsAt(kFeedBenchDate, 100100)};
    clock.SetUnixMs(at[0]);
    testkit::Market market(1, kFeedBenchDate, testkit::MarketSize::Full);
    testkit::QuoteServer server;
    testkit::QuoteListService lists(server, market);
    if (!server.Start(0))
    {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<uint32_t> ids;
    std::vector<uint32_t> trading;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        ids.push_back(g.id);
        testkit::Quote q;
        market.GetQuote(g.id, q);
        if (q.volume > 0)
            trading.push_back(g.id);
    }
    auto client = std::make_unique<DrainingClient>(server.Port());
    testkit::BodyWriter request;
    request.I16(static_cast<int16_t>(ids.size()));
    for (uint32_t id : ids)
        request.I32(static_cast<int32_t>(id));
    client->Send(testkit::QuoteServer::Frame(kValuePacket, 1, 0, request.Data()));
    // The first answer: every goods whole, with its slow fields.
    while (client->ValueFrames() < 1)
        std::this_thread::yield();

    int flip = 0;
    size_t bytes = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            clock.SetUnixMs(at[++flip % 2]);
            const int before = client->ValueFrames();
            const size_t sent = client->Bytes();
            lists.PushValues();
            while (client->ValueFrames() == before)
                std::this_thread::yield();
            bytes = client->Bytes() - sent;
        },
        static_cast<double>(trading.size()),
        [&] { benchmark::DoNotOptimize(lists.ValueReply(trading, false)); },
        static_cast<double>(trading.size()));
    state.counters["goods"] = static_cast<double>(trading.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    client.reset();
    server.Stop();
}
BENCHMARK(BM_ValuePushRoundWrittenToAClient)->UseManualTime()->Unit(benchmark::kMillisecond);

// The order of a page of the whole-market list sorted by change, as the server finds it for a
// request (the goods set by its name, as the list asks), beside encoding the 40 rows of such a
// page, the least an answer costs. /renewed:0 asks within one second of the market clock, as
// the pages a trader leafs through; /renewed:1 a second later each time, every quote moved on.
void BM_WholeMarketSortedOrder(benchmark::State& state)
{
    const bool bRenewed = state.range(0) != 0;
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);
    int64_t now = testkit::Market::UnixMsAt(kFeedBenchDate, 140000);
    clock.SetUnixMs(now);
    testkit::Market market(1, kFeedBenchDate, testkit::MarketSize::Full);
    testkit::QuoteServer server;
    testkit::QuoteListService lists(server, market);
    const std::vector<uint32_t> shares = lists.GroupGoods(0, "", "");
    const std::vector<uint32_t> first = lists.Sorted(shares, FIELD_CHANGEPCT, 0xFF);
    const std::vector<uint32_t> page(first.begin(), first.begin() + 40);
    benchref::RunBesideAfter(
        state,
        [&]
        {
            if (bRenewed)
                clock.SetUnixMs(now += 1000);
        },
        [&] {
            benchmark::DoNotOptimize(
                lists.Sorted(lists.GroupGoods(0, "", ""), FIELD_CHANGEPCT, 0xFF));
        },
        1.0, [&] { benchmark::DoNotOptimize(lists.RowUpdates(1, page, false)); }, 1.0);
    state.counters["goods"] = static_cast<double>(shares.size());
}
BENCHMARK(BM_WholeMarketSortedOrder)
    ->ArgName("renewed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
