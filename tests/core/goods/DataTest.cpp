#include "core/goods/Data.h"
#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/base/ShellServices.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/QuoteServer.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testkit::BodyWriter;

namespace
{

constexpr WORD kTestPacket = 40001;
constexpr int kTestType = 99;

// What happened to the test series, kept beyond their life.
struct SeriesLog
{
    int loads = 0;
    int saves = 0;
    int destroyed = 0;
};

// A series kind for the tests: asks with goods id and requested start; a reply is the goods id
// and the total count.
class TestSeries : public CData
{
public:
    explicit TestSeries(SeriesLog& log) : m_log(log) { m_wPacketID = kTestPacket; }
    ~TestSeries() override { ++m_log.destroyed; }

    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override
    {
        if (!CanRequest(pHead))
            return FALSE;
        buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
        buffer.WriteInt(m_nRequestStart);
        return TRUE;
    }
    int ReadReply(const BYTE* /*pHead*/, CBuffer& buffer) override
    {
        if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
            return 5;
        m_nTotalCount = buffer.ReadInt();
        m_bComplete = 1;
        m_bModified = 1;
        ++m_nUpdateCount;
        NotifyDataListeners();
        return 2;
    }
    void Load() override { ++m_log.loads; }
    void Save() override
    {
        if (m_bModified)
            ++m_log.saves;
    }

private:
    SeriesLog& m_log;
};

// Keeps what it was told, in order, as "name:call".
class Listener : public IDataListener
{
public:
    Listener(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void OnDataUpdate(CData*) override
    {
        m_log.push_back(m_name + ":update");
        if (onUpdate)
            onUpdate();
    }
    void OnDataDelete(CData*) override { m_log.push_back(m_name + ":delete"); }
    void OnDataNotify(CData*, int n) override
    {
        m_log.push_back(m_name + ":notify" + std::to_string(n));
    }
    std::function<void()> onUpdate;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class DataTest : public goodstest::GoodsFixture
{
protected:
    DataTest()
    {
        wqc::EnsureEventLoop();
        goods.m_cMarket = 1;
        goods.m_dwCode = 600000;
    }
    ~DataTest() override
    {
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
    }

    // A test series listed in the goods as GetData would list it.
    TestSeries* ListSeries(DWORD online = 1)
    {
        auto* p = new TestSeries(log);
        p->m_pGoods = &goods;
        p->m_sDataType = kTestType;
        p->m_dwOnline = online;
        p->m_nRef = 1;
        goods.m_arrData.Add(p);
        return p;
    }

    // The proxy pending now, kept alive for inspection.
    CDS_NetworkDataProxy* KeepRequest(CData* p)
    {
        if (p->m_pRequest)
        {
            p->m_pRequest->AddRef();
            kept.push_back(p->m_pRequest);
        }
        return p->m_pRequest;
    }

    void TearDown() override
    {
        for (CNetworkData* p : kept)
            p->Release();
        kept.clear();
    }

    SeriesLog log; // outlives the goods, which deletes the series it still lists
    CGoods goods;
    std::vector<CNetworkData*> kept;
};

} // namespace

TEST_F(DataTest, GetDataSharesOneSeriesPerKeySet)
{
    CData* first = goods.GetData(DATA_TYPE_REVIEW, 0, 0, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&goods, first->m_pGoods);
    EXPECT_EQ(1, first->m_nRef);
    EXPECT_EQ(-1, first->m_nRequestStart);
    EXPECT_EQ(first, goods.GetData(DATA_TYPE_REVIEW, 0, 0, 1));
    EXPECT_EQ(2, first->m_nRef);

    struct Case
    {
        const char* what;
        int period, adjust;
        DWORD online;
    };
    const Case others[] = {
        {"another period", 5, 0, 1},
        {"another adjustment", 0, 1, 1},
        {"local only", 0, 0, 0},
    };
    for (const Case& c : others)
    {
        SCOPED_TRACE(c.what);
        CData* other = goods.GetData(DATA_TYPE_REVIEW, c.period, c.adjust, c.online);
        ASSERT_NE(nullptr, other);
        EXPECT_NE(first, other);
        EXPECT_EQ(1, other->m_nRef);
        other->Release();
    }
    EXPECT_EQ(1, goods.m_arrData.GetSize());

    EXPECT_EQ(nullptr, goods.GetData(DATA_TYPE_HIS_MINUTE, 0, 0, 1));
    EXPECT_EQ(nullptr, goods.GetData(7, 0, 0, 1));
    EXPECT_EQ(nullptr, goods.GetData(1000, 0, 0, 1));
    EXPECT_EQ(1, goods.m_arrData.GetSize());

    first->Release();
    EXPECT_EQ(1, first->m_nRef);
    EXPECT_EQ(1, goods.m_arrData.GetSize());
    first->Release();
    EXPECT_EQ(0, goods.m_arrData.GetSize());
}

TEST_F(DataTest, CreateDataMakesUnlistedLocalSeriesOfSomeTypesOnly)
{
    CData* p = CGoods::CreateData(DATA_TYPE_REVIEW, &goods, 3, 1);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, p->m_dwOnline);
    EXPECT_EQ(1, p->m_nRef);
    EXPECT_EQ(3, p->m_sPeriod);
    EXPECT_EQ(1, p->m_cAdjust);
    EXPECT_EQ(0, goods.m_arrData.GetSize());
    p->RequestFrom(0, TRUE);
    EXPECT_EQ(nullptr, p->m_pRequest) << "a local-only series never asks";
    p->Release();

    for (int type : {5, 6, 11, 14, 21, 22, 102, 7})
        EXPECT_EQ(nullptr, CGoods::CreateData(type, &goods, 0, 0)) << type;
}

TEST_F(DataTest, ListenersHearNewestFirstAndOnceEach)
{
    std::vector<std::string> calls;
    Listener a(calls, "a"), b(calls, "b"), c(calls, "c");
    TestSeries* p = ListSeries();

    p->AddDataListener(&a);
    p->AddDataListener(&b);
    p->AddDataListener(&a); // kept once, told again
    p->AddDataListener(nullptr);
    EXPECT_EQ(2, p->GetListenerCount());
    EXPECT_EQ((std::vector<std::string>{"a:update", "a:notify0", "b:update", "b:notify0",
                                        "a:update", "a:notify0"}),
              calls);

    calls.clear();
    p->AddDataListener(&c);
    calls.clear();
    // b leaves while it is told: c (newest) and b are told, a is not.
    b.onUpdate = [&] { p->RemoveDataListener(&a); };
    p->NotifyDataListeners();
    EXPECT_EQ((std::vector<std::string>{"c:update", "c:notify1", "b:update", "b:notify1"}), calls);
    b.onUpdate = nullptr;

    // The series goes while listeners are attached: each hears of it, newest first.
    calls.clear();
    goods.m_arrData.RemoveAll();
    delete p;
    EXPECT_EQ((std::vector<std::string>{"c:delete", "b:delete"}), calls);
}

TEST_F(DataTest, ListenerThatReleasesTheSeriesWhileToldEndsTheRound)
{
    std::vector<std::string> calls;
    Listener a(calls, "a"), b(calls, "b");
    TestSeries* p = ListSeries();
    p->AddDataListener(&a);
    p->AddDataListener(&b);
    calls.clear();
    b.onUpdate = [&]
    {
        p->RemoveDataListener(&a);
        p->RemoveDataListener(&b);
        p->CancelAndRelease();
    };
    p->NotifyDataListeners();
    EXPECT_EQ((std::vector<std::string>{"b:update"}), calls);
    EXPECT_EQ(1, log.destroyed);
    EXPECT_EQ(0, goods.m_arrData.GetSize());
}

TEST_F(DataTest, RequestFromSendsOnlyWhenItReachesFurtherBack)
{
    TestSeries* p = ListSeries();
    p->m_bComplete = 1;
    p->m_nTotalCount = 500;
    p->m_nRequestStart = 450;

    p->RequestFrom(-100, FALSE);
    CDS_NetworkDataProxy* first = KeepRequest(p);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(400, p->m_nRequestStart);
    EXPECT_EQ(1, first->GetStatus());
    EXPECT_EQ(p, first->GetTarget());

    p->RequestFrom(-100, FALSE);
    EXPECT_EQ(first, p->m_pRequest) << "nothing new to ask";
    p->RequestFrom(450, FALSE);
    EXPECT_EQ(first, p->m_pRequest);

    p->RequestFrom(0, TRUE);
    CDS_NetworkDataProxy* second = KeepRequest(p);
    ASSERT_NE(first, second);
    EXPECT_EQ(0, p->m_nRequestStart);
    EXPECT_EQ(4, first->GetStatus()) << "the old request is cancelled";
    EXPECT_EQ(nullptr, first->GetTarget());
    EXPECT_EQ(1, second->GetStatus());

    // Far before the start: raised to 0, nothing earlier to ask.
    p->RequestFrom(-1000, FALSE);
    EXPECT_EQ(second, p->m_pRequest);

    // Not complete: a negative start before the requested one goes out.
    TestSeries* fresh = ListSeries(1);
    fresh->m_sPeriod = 1;
    fresh->RequestFrom(0, FALSE);
    EXPECT_EQ(nullptr, fresh->m_pRequest);
    fresh->RequestFrom(-300, FALSE);
    EXPECT_NE(nullptr, KeepRequest(fresh));
    EXPECT_EQ(-300, fresh->m_nRequestStart);

    // Local only: never.
    TestSeries* local = ListSeries(0);
    local->m_sPeriod = 2;
    local->RequestFrom(-5, TRUE);
    EXPECT_EQ(nullptr, local->m_pRequest);
}

TEST_F(DataTest, LastListenerLeavingCancelsAndLastReleaseSavesAndDestroys)
{
    std::vector<std::string> calls;
    Listener a(calls, "a"), b(calls, "b");
    TestSeries* p = ListSeries();
    ASSERT_EQ(p, goods.GetData(kTestType, 0, 0, 1));
    EXPECT_EQ(2, p->m_nRef);
    p->RequestFrom(0, TRUE);
    CDS_NetworkDataProxy* request = KeepRequest(p);
    ASSERT_NE(nullptr, request);
    p->AddDataListener(&a);
    p->AddDataListener(&b);

    p->RemoveDataListener(&a);
    EXPECT_EQ(request, p->m_pRequest) << "one listener is left";
    p->RemoveDataListener(&b);
    EXPECT_EQ(nullptr, p->m_pRequest);
    EXPECT_EQ(4, request->GetStatus());
    EXPECT_EQ(nullptr, request->GetTarget());
    EXPECT_EQ(1, goods.m_arrData.GetSize()) << "the series stays cached";

    p->m_bModified = 1;
    p->CancelAndRelease();
    EXPECT_EQ(0, log.saves);
    EXPECT_EQ(0, log.destroyed);
    p->CancelAndRelease();
    EXPECT_EQ(1, log.saves);
    EXPECT_EQ(1, log.destroyed);
    EXPECT_EQ(0, goods.m_arrData.GetSize());

    // A reply that comes after the series let go ends the request.
    CBuffer reply;
    reply.WriteInt(static_cast<INT32>(goods.GetID()));
    const BYTE head[16] = {};
    EXPECT_EQ(4, request->ReadReply(head, reply));
    EXPECT_EQ(4, request->GetStatus());
}

TEST_F(DataTest, UnlistedSeriesIsSavedAndDestroyedByItsLastRelease)
{
    auto* p = new TestSeries(log);
    p->m_pGoods = &goods;
    p->m_nRef = 1;
    p->m_bModified = 1;
    p->m_dwOnline = 1;
    p->RequestFrom(0, TRUE);
    CDS_NetworkDataProxy* request = KeepRequest(p);
    goods.ReleaseData(p);
    EXPECT_EQ(1, log.saves);
    EXPECT_EQ(1, log.destroyed);
    EXPECT_EQ(4, request->GetStatus());

    // Without a goods the series releases itself.
    auto* q = new TestSeries(log);
    q->m_nRef = 2;
    q->Release();
    EXPECT_EQ(1, log.destroyed);
    q->Release();
    EXPECT_EQ(2, log.destroyed);
}

TEST_F(DataTest, ProxyWritesTheTargetsBodyOrEndsTheRequest)
{
    TestSeries* p = ListSeries();
    p->m_nRequestStart = 12;
    CDS_NetworkDataProxy proxy(p);
    proxy.AddRef(); // never freed by a release here

    CBuffer out(1024, TRUE);
    EXPECT_TRUE(proxy.WriteRequest(out));
    EXPECT_EQ(2, proxy.GetStatus());
    EXPECT_EQ(kTestPacket, proxy.GetPacketID());
    ASSERT_EQ(16u + 8u, out.GetBufferLen());
    CBuffer body;
    body.Write(out.GetBuffer() + 16, 8);
    EXPECT_EQ(1600000, body.ReadInt());
    EXPECT_EQ(12, body.ReadInt());

    // Nothing to ask: a local series, a series without goods, a block of 2004xxx.
    struct Case
    {
        const char* what;
        DWORD online;
        bool goodsLess;
        int market;
        DWORD code;
    };
    const Case cases[] = {
        {"local only", 0, false, 1, 600000},
        {"without goods", 1, true, 1, 600000},
        {"block 2004", 1, false, 2, 4001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGoods block;
        block.m_cMarket = static_cast<signed char>(c.market);
        block.m_dwCode = c.code;
        TestSeries s(log);
        s.m_dwOnline = c.online;
        s.m_pGoods = c.goodsLess ? nullptr : &block;
        CDS_NetworkDataProxy idle(&s);
        idle.AddRef();
        CBuffer buffer(1024, TRUE);
        EXPECT_FALSE(idle.WriteRequest(buffer));
        EXPECT_EQ(5, idle.GetStatus());
        idle.SetTarget(nullptr);
    }

    CDS_NetworkDataProxy orphan;
    orphan.AddRef();
    CBuffer none(1024, TRUE);
    EXPECT_FALSE(orphan.WriteRequest(none));
    EXPECT_EQ(4, orphan.GetStatus());
    EXPECT_EQ(4, requesttest::Feed(orphan, BodyWriter().I32(1600000).Data()));
    proxy.SetTarget(nullptr);
}

TEST_F(DataTest, ReviewSeriesLetsGoOfItsRequest)
{
    CData* p = goods.GetData(DATA_TYPE_REVIEW, 0, 0, 1);
    ASSERT_NE(nullptr, p);
    p->Request();
    CDS_NetworkDataProxy* request = KeepRequest(p);
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(5, requesttest::Feed(*request, ""));
    EXPECT_EQ(nullptr, p->m_pRequest) << "cancelled and released, not just forgotten";
    EXPECT_EQ(nullptr, request->GetTarget());
    p->Release();
}

// The request road end to end: the shared data-server connection, a server that answers and
// pushes, the listener told of each reply, and the cancel when the last listener leaves.
TEST_F(DataTest, RequestRoadThroughTheDataServer)
{
    testkit::QuoteServer server;
    server.Handle(kTestPacket,
                  [](testkit::QuoteSession& session, const testkit::QuotePacket& request)
                  {
                      session.Subscribe(request);
                      session.Reply(request, BodyWriter().I32(1600000).I32(500).Data());
                  });
    ASSERT_TRUE(server.Start());
    INetwork** slot = GetDSNetworkSlot();
    *slot = INetwork::CreateNetwork(1);
    ASSERT_NE(nullptr, *slot);
    (*slot)->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(wqc::PumpUntil([&] { return (*slot)->GetState() == WQC_STATE_CONNECTED; }));

    std::vector<std::string> calls;
    Listener a(calls, "a");
    TestSeries* p = ListSeries();
    p->RequestFrom(0, TRUE);
    CDS_NetworkDataProxy* request = KeepRequest(p);
    p->AddDataListener(&a);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount == 1; }));
    EXPECT_EQ(500, p->GetTotalCount());
    EXPECT_EQ(2, request->GetStatus());
    EXPECT_EQ((std::vector<std::string>{"a:update", "a:notify0", "a:update", "a:notify1"}), calls);
    const std::vector<testkit::QuotePacket> got = server.Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(BodyWriter().I32(1600000).I32(-1).Data(), got[0].body) << "goods id, start";

    // Pushes keep coming while the request stays at 2.
    ASSERT_EQ(1, server.Push(kTestPacket, [](const testkit::QuotePacket&)
                             { return BodyWriter().I32(1600000).I32(501).Data(); }));
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount == 2; }));
    EXPECT_EQ(501, p->GetTotalCount());

    // A reply for another goods ends the request and changes nothing.
    server.Push(kTestPacket, [](const testkit::QuotePacket&)
                { return BodyWriter().I32(1600001).I32(9).Data(); });
    ASSERT_TRUE(wqc::PumpUntil([&] { return request->GetStatus() == 5; }));
    EXPECT_EQ(501, p->GetTotalCount());
    EXPECT_EQ(2, p->m_nUpdateCount);
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.SubscriptionCount(kTestPacket) == 0; }));

    // A new request; the last listener leaving cancels it, and the server hears of it at the
    // next push.
    p->RequestFrom(0, TRUE);
    CDS_NetworkDataProxy* again = KeepRequest(p);
    ASSERT_TRUE(wqc::PumpUntil([&] { return p->m_nUpdateCount == 3; }));
    p->RemoveDataListener(&a);
    EXPECT_EQ(4, again->GetStatus());
    server.Push(kTestPacket, [](const testkit::QuotePacket&)
                { return BodyWriter().I32(1600000).I32(502).Data(); });
    ASSERT_TRUE(wqc::PumpUntil([&] { return server.SubscriptionCount(kTestPacket) == 0; }));
    EXPECT_EQ(3, p->m_nUpdateCount);

    p->CancelAndRelease();
    EXPECT_EQ(1, log.destroyed);
    server.Stop();
}
