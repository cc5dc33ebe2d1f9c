// The real client against a quote server that misbehaves: damaged frames, replies for goods
// that were not asked, random bodies, links dropped in the middle of a chunked download, a
// server that stalls past the time-out and a flood of pushes. Whatever the server does, the
// program must not crash, the request concerned must not take the damaged reply, the link must
// come back for the next request and nothing stored on disk may change.
#include "core/base/AppPath.h"
#include "core/net/ClockData.h"
#include "core/net/LoginData.h"
#include "core/series/MinuteData.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/wire/PacketIds.h"
#include "core/net/StaticData.h"
#include "core/base/SystemInfo.h"
#include "testkit/SeriesService.h"
#include "testkit/ServiceSupport.h"
#include "testkit/StaticDataService.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using testkit::Hostile;
using testkit::HostileReplies;

namespace
{

constexpr DWORD kDate = 20261216;
// The connection's default time-out.
constexpr uint64_t kTimeoutMs = 20000;

const testkit::Market& SharedMarket()
{
    static const testkit::Market market(7, kDate);
    return market;
}

// Shanghai A shares trading today, in id order.
std::vector<DWORD> TradingShares()
{
    std::vector<DWORD> ids;
    for (const testkit::MarketGoods& g : SharedMarket().Goods())
        if (g.cls == testkit::GoodsClass::AShare && !g.suspended && g.id / 1000000 == 1)
            ids.push_back(g.id);
    return ids;
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().lexically_relative(folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}

class HostileServerTest : public goodstest::GoodsFixture
{
protected:
    HostileServerTest()
    {
        wqc::EnsureEventLoop();
        info.m_fileMinute3.SetPath(GetL2DataPath() + "Minute3.dat");
        // The server's clock (and so the date a series starts with) stands on the day before
        // the date its minute replies carry, so that a reply that sets the date shows.
        info.m_nCurDate = kDate - 1;
        server.SetClock([] { return std::vector<int32_t>{kDate - 1, 150000, kDate - 1, 150000}; });
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 100000));
    }
    ~HostileServerTest() override
    {
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        server.Stop();
        info.m_fileMinute3.SetPath("");
    }
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    }

    static bool Linked()
    {
        INetwork* net = *GetDSNetworkSlot();
        return net && net->GetState() == WQC_STATE_CONNECTED;
    }

    // Today's minutes of the goods, asked for.
    static CMinuteData* AskMinutes(CGoods& goods, DWORD id)
    {
        testkit::MakeGoods(id, goods);
        auto* p = static_cast<CMinuteData*>(goods.GetData(DATA_TYPE_MINUTE, 0, 0, 1));
        p->RequestFrom(0, TRUE);
        return p;
    }

    // A clock request through the link; true when its reply came and was taken. Replies come
    // in order, so everything the server sent before has been handled by then.
    static bool Probe()
    {
        auto* request = new CDS_ClockData;
        request->AddRef();
        struct Listener : ISockDataListener
        {
            void OnSockDataRefreshed(CNetworkData*) override { ++calls; }
            int calls = 0;
        } listener;
        request->AddListener(&listener);
        (*GetDSNetworkSlot())->Send(request);
        wqc::PumpUntil([&] { return listener.calls > 0 || !Linked(); }, 5000);
        const bool taken = listener.calls > 0 && request->GetStatus() != 3;
        request->RemoveListener(&listener);
        request->SetStatus(4);
        request->Release();
        return taken;
    }

    // Lets the time-out of a silent link run out on the test clock.
    bool OutwaitTimeout()
    {
        m_clock.Advance(kTimeoutMs + 1000);
        return wqc::PumpUntil([] { return !Linked(); }, 3000);
    }

    bool Reconnect() { return requesttest::ConnectDSNetwork(server.Port()); }

    std::map<std::string, std::string> Stored() const
    {
        auto files = Snapshot(m_app.path());
        for (auto& [name, bytes] : Snapshot(m_config.path()))
            files["config/" + name] = bytes;
        return files;
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    const testkit::Market& market = SharedMarket();
    testkit::QuoteServer server;
    testkit::SeriesService series{server, market};
    testkit::StaticDataService statics{server, market};
};

} // namespace

// Each kind of damaged reply to a series request. The series keeps none of it, the files stay as
// they were, and the same series asked again over the (re)connected link gets its minutes.
TEST_F(HostileServerTest, DamagedRepliesLeaveTheSeriesAndTheFilesAlone)
{
    struct Case
    {
        const char* name;
        Hostile kind;
        bool linkLost;
    };
    const Case cases[] = {
        {"cut frame", Hostile::CutFrame, true},
        {"length past the frame", Hostile::LengthPastFrame, true},
        {"length past the cap", Hostile::LengthPastCap, true},
        {"short body", Hostile::ShortBody, false},
        {"another goods", Hostile::ForeignGoods, false},
        {"random bytes", Hostile::RandomBytes, false},
        {"dropped link", Hostile::Drop, true},
    };
    const std::vector<DWORD> shares = TradingShares();
    ASSERT_GT(shares.size(), 2u);

    // Something stored before the damage: the first goods' minutes.
    {
        CGoods stored;
        CMinuteData* p = AskMinutes(stored, shares[0]);
        ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
        p->CancelAndRelease();
    }
    const auto before = Stored();
    ASSERT_FALSE(before.empty());
    const size_t expected = market.Minutes(shares[1], kDate).size();
    ASSERT_GT(expected, 0u);

    uint32_t seed = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostileReplies h;
        h.packetId = 22829;
        h.kind = c.kind;
        h.seed = seed++;
        h.goodsId = shares[2];
        server.SetHostile(h);
        const int damagedBefore = server.HostileCount();

        CGoods goods;
        CMinuteData* p = AskMinutes(goods, shares[1]);
        const DWORD date = p->m_dwDate;
        ASSERT_TRUE(wqc::PumpUntil([&] { return server.HostileCount() > damagedBefore; }));
        // A probe behind the damaged reply; a link left waiting for bytes that never come runs
        // into its time-out.
        if (!Probe() && Linked())
        {
            ASSERT_TRUE(OutwaitTimeout());
        }
        EXPECT_EQ(c.linkLost, !Linked());

        EXPECT_EQ(0, p->m_nUpdateCount);
        EXPECT_EQ(0, p->m_arrMinute.GetSize());
        EXPECT_EQ(date, p->m_dwDate);
        if (c.linkLost)
        {
            // The link went with the request: it has ended, it is not still waiting.
            ASSERT_NE(nullptr, p->m_pRequest);
            EXPECT_EQ(4, p->m_pRequest->GetStatus());
        }
        p->CancelAndRelease();
        EXPECT_TRUE(before == Stored());

        // The server behaves again: the link comes back and the same series gets its minutes.
        server.SetHostile({});
        if (!Linked())
        {
            ASSERT_TRUE(Reconnect());
        }
        CGoods again;
        CMinuteData* q = AskMinutes(again, shares[1]);
        ASSERT_TRUE(wqc::PumpUntil([&] { return q->m_nUpdateCount >= 1; }));
        EXPECT_EQ(static_cast<INT_PTR>(expected), q->m_arrMinute.GetSize());
        // Not saved, so the next case starts from the same files.
        q->m_bModified = 0;
        q->CancelAndRelease();
        EXPECT_TRUE(Probe());
    }
}

// Damage after the first chunk of a chunked download (the block groups): the download ends,
// nothing of it is applied or written, and the next download over the (new) link is whole.
TEST_F(HostileServerTest, DamageInTheMiddleOfAChunkedDownload)
{
    struct Case
    {
        const char* name;
        Hostile kind;
        bool linkLost;
    };
    const Case cases[] = {
        {"dropped link", Hostile::Drop, true},
        {"cut frame", Hostile::CutFrame, true},
        {"short chunk", Hostile::ShortBody, false},
        {"random chunk", Hostile::RandomBytes, false},
    };
    statics.SetChunkSize(200);
    const auto before = Stored();
    uint32_t seed = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostileReplies h;
        h.packetId = PACKET_FHSP;
        h.kind = c.kind;
        h.pass = 1;
        h.seed = seed++;
        server.SetHostile(h);
        const int damagedBefore = server.HostileCount();

        auto* cut = new CDS_BKGroupData;
        cut->AddRef();
        (*GetDSNetworkSlot())->Send(cut);
        ASSERT_TRUE(wqc::PumpUntil([&] { return server.HostileCount() > damagedBefore; }));
        ASSERT_TRUE(wqc::PumpUntil([&] { return cut->GetStatus() >= 3 || !Linked(); }));
        EXPECT_EQ(c.linkLost, !Linked());
        // Ended: undecodable (3) or with its link (4); never whole.
        EXPECT_TRUE(wqc::PumpUntil([&] { return cut->GetStatus() >= 3; }, 1000));
        EXPECT_NE(5, cut->GetStatus());
        EXPECT_FALSE(cut->GetReceived() == cut->GetTotal() && cut->GetData() != nullptr);
        cut->Release();
        EXPECT_TRUE(Probe() || !Linked());
        EXPECT_TRUE(before == Stored());

        server.SetHostile({});
        if (!Linked())
        {
            ASSERT_TRUE(Reconnect());
        }
    }

    auto* whole = new CDS_BKGroupData;
    whole->AddRef();
    (*GetDSNetworkSlot())->Send(whole);
    ASSERT_TRUE(wqc::PumpUntil([&] { return whole->GetStatus() >= 3; }));
    EXPECT_EQ(whole->GetTotal(), whole->GetReceived());
    EXPECT_GT(whole->GetTotal(), 200u);
    whole->Release();
    EXPECT_FALSE(before == Stored()); // the block groups were written this time
}

// A server that stops answering: the link is given up once the time-out passed on the test
// clock, the kept request has ended, and a new link serves the series again.
TEST_F(HostileServerTest, StallPastTheTimeOut)
{
    const std::vector<DWORD> shares = TradingShares();
    CGoods goods;
    CMinuteData* p = AskMinutes(goods, shares[0]);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
    const INT_PTR held = p->m_arrMinute.GetSize();
    CNetworkData* kept = p->m_pRequest;
    ASSERT_NE(nullptr, kept);
    kept->AddRef();

    server.SetStalled(true);
    // Half the time-out: a keep-alive goes out and is not answered.
    m_clock.Advance(kTimeoutMs / 2 + 100);
    wqc::PumpUntil([] { return false; }, 400);
    EXPECT_TRUE(Linked());
    ASSERT_TRUE(OutwaitTimeout());
    EXPECT_EQ(4, kept->GetStatus());
    kept->Release();
    EXPECT_EQ(held, p->m_arrMinute.GetSize());

    server.SetStalled(false);
    ASSERT_TRUE(Reconnect());
    p->RequestFrom(0, TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 2; }));
    EXPECT_EQ(held, p->m_arrMinute.GetSize());
    p->CancelAndRelease();
    EXPECT_TRUE(Probe());
}

// A server that sends a reply one byte at a time keeps the link busy but never finishes: the
// link is given up once the reply's time-out passed on the test clock, however often a byte
// came, and a new link serves the series again.
TEST_F(HostileServerTest, TrickledReplyTimesOut)
{
    const std::vector<DWORD> shares = TradingShares();
    HostileReplies h;
    h.packetId = 22829;
    h.kind = Hostile::Trickle;
    h.trickleMs = 25;
    server.SetHostile(h);
    CGoods goods;
    CMinuteData* p = AskMinutes(goods, shares[0]);
    CNetworkData* kept = p->m_pRequest;
    ASSERT_NE(nullptr, kept);
    kept->AddRef();
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.HostileCount() == 1; }));
    // Steps of a tenth of the time-out with bytes arriving between them: under a rule where
    // any byte counts as life the link would stay for ever.
    for (int i = 0; i < 12 && Linked(); ++i)
    {
        m_clock.Advance(kTimeoutMs / 10);
        wqc::PumpUntil([] { return false; }, 100);
    }
    ASSERT_TRUE(wqc::PumpUntil([] { return !Linked(); }, 3000));
    EXPECT_EQ(4, kept->GetStatus());
    EXPECT_EQ(0, p->m_nUpdateCount);
    kept->Release();

    server.SetHostile({});
    ASSERT_TRUE(Reconnect());
    p->RequestFrom(0, TRUE);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
    EXPECT_EQ(static_cast<INT_PTR>(market.Minutes(shares[0], kDate).size()),
              p->m_arrMinute.GetSize());
    p->CancelAndRelease();
    EXPECT_TRUE(Probe());
}

// Thousands of pushes in a row: damaged ones are refused, sound ones taken, the series ends as
// the market stands and the link still answers.
TEST_F(HostileServerTest, FloodOfPushes)
{
    const std::vector<DWORD> shares = TradingShares();
    CGoods goods;
    CMinuteData* p = AskMinutes(goods, shares[0]);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1; }));
    const INT_PTR held = p->m_arrMinute.GetSize();

    // Pushes of the right goods and date whose minutes are missing or cut: none is taken.
    constexpr int kPushes = 3000;
    const std::string head = testkit::BodyWriter()
                                 .I32(static_cast<int32_t>(shares[0]))
                                 .I32(static_cast<int32_t>(kDate))
                                 .Data();
    EXPECT_EQ(kPushes, server.Flood(22829, kPushes,
                                    [&](const testkit::QuotePacket&, int i)
                                    { return head + std::string(i % 3, '\xFF'); }));
    EXPECT_TRUE(Probe());
    EXPECT_EQ(1, p->m_nUpdateCount);
    EXPECT_EQ(held, p->m_arrMinute.GetSize());

    // Then as many sound ones.
    m_clock.Advance(60 * 1000);
    for (int i = 0; i < kPushes; ++i)
        ASSERT_EQ(1, series.PushMinutes());
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount >= 1 + kPushes; }, 60000));
    EXPECT_TRUE(Linked());
    const std::vector<testkit::MinuteBar> now = market.Minutes(shares[0], kDate);
    ASSERT_EQ(static_cast<INT_PTR>(now.size()), p->m_arrMinute.GetSize());
    EXPECT_EQ(now.back().time, p->m_arrMinute[p->m_arrMinute.GetSize() - 1].m_wTime);
    EXPECT_EQ(now.back().close, p->m_arrMinute[p->m_arrMinute.GetSize() - 1].m_nPrice);
    p->CancelAndRelease();
    EXPECT_TRUE(Probe());
}

// A data-server login whose reply cannot be read: the link is ended as lost (the main window's
// lost-link path then reconnects with its back-off) instead of staying open and never logged
// in. Over the new link a sound reply is taken.
TEST_F(HostileServerTest, UnreadableLoginReplyEndsTheLink)
{
    server.Handle(PACKET_LOGIN,
                  [](testkit::QuoteSession& s, const testkit::QuotePacket& p)
                  {
                      testkit::BodyWriter w;
                      w.U8(0).String("ok").I32(static_cast<int32_t>(kDate)).I32(93000);
                      for (int i = 0; i < 8; ++i)
                          w.I32(kDate - 10);
                      s.Reply(p, w.Data());
                  });
    struct Events : INetworkStatusListener
    {
        void OnNetworkStatusChange(INetwork*, int kind, int state) override
        {
            lost += kind == WQC_EVENT_LOST && state == WQC_STATE_FAILED;
        }
        int lost = 0;
    } events;
    struct Case
    {
        const char* name;
        Hostile kind;
        uint32_t seed;
    };
    const Case cases[] = {
        {"short body", Hostile::ShortBody, 1},
        {"random bytes", Hostile::RandomBytes, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (*GetDSNetworkSlot())->SetStatusListener(&events);
        const int lostBefore = events.lost;
        HostileReplies h;
        h.packetId = PACKET_LOGIN;
        h.kind = c.kind;
        h.seed = c.seed;
        server.SetHostile(h);
        auto* login = new CDS_LoginData;
        login->AddRef();
        (*GetDSNetworkSlot())->Send(login);
        ASSERT_TRUE(wqc::PumpUntil([&] { return login->GetStatus() >= 3; }));
        EXPECT_EQ(3, login->GetStatus());
        EXPECT_TRUE(wqc::PumpUntil([] { return !Linked(); }, 2000));
        EXPECT_EQ(lostBefore + 1, events.lost);
        login->Release();

        server.SetHostile({});
        ASSERT_TRUE(Reconnect());
        info.m_nLoginDate = 0;
        auto* again = new CDS_LoginData;
        again->AddRef();
        (*GetDSNetworkSlot())->Send(again);
        ASSERT_TRUE(wqc::PumpUntil([&] { return again->GetStatus() >= 3; }));
        EXPECT_EQ(5, again->GetStatus());
        EXPECT_EQ(static_cast<int>(kDate), info.m_nLoginDate);
        EXPECT_TRUE(Linked());
        again->Release();
        (*GetDSNetworkSlot())->SetStatusListener(nullptr);
    }
}
