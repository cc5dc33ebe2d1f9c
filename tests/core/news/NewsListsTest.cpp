// The socket news lists of every type: the 25201 lists against the test kit's news service
// (several replies, totals, one pending request, a lost link), the packed 80x lists and what
// damaged packed replies leave behind, and the factory's provider of each type.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsBigEventProvider.h"
#include "core/news/NewsHttpData.h"
#include "core/news/NewsLog.h"
#include "core/news/NewsTitleData.h"
#include "core/text/Compress.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace newsliststest
{

// Counts the two notices separately. The reply that completes a list raises only completed, so a
// list of four replies ends with updated 3 and completed 1.
struct Listener : news::IUpdateNewsTitleDataListener
{
    void OnNewsTitleUpdated() override { ++updated; }
    void OnNewsTitleCompleted() override { ++completed; }
    int updated = 0;
    int completed = 0;
};

// Builds what a caller passes to Request: goods id as four bytes, then first item 1 and the wanted
// count as shorts. The provider puts the empty text and its list type in front, as the body
// checked in EveryListTypeServesItsItemsInOneRequest shows.
CBuffer Params(DWORD dwGoodsID, int nCount)
{
    CBuffer params;
    params.WriteInt(static_cast<INT32>(dwGoodsID));
    params.WriteShort(1);
    params.WriteShort(nCount);
    return params;
}

// Gives a body straight to the provider's reader, so damaged bytes can be tested without a link.
// The 16 header bytes are zero and the result is the status: 2 while the list stays open, 4 once
// it is complete.
int FeedReply(INetworkDataProxy& provider, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return provider.ReadReply(head, buffer);
}

// Keeps the order of the array passed in. For a provider's own items that is newest first, so
// expected lists are written that way round.
std::vector<std::string> TitlesOf(const CSortArray<news::CNewsTitle>& arr)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        out.emplace_back(arr[i].m_strTitle.GetString());
    return out;
}

class NewsListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wqc::EnsureEventLoop();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        // The sink captures this fixture and outlives SetUp, so TearDown has to clear it before
        // m_log is destroyed.
        news::SetNewsLogSink([this](const CString& strLine)
                             { m_log.emplace_back(strLine.GetString()); });
    }
    void TearDown() override
    {
        news::SetNewsLogSink({});
        // The client link is released while the server is still running. Only then is the server
        // stopped and the path override taken back.
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        pelvar::SetAppPathOverride("");
    }
    // The server has to start first because the link needs its port. If the start fails, no
    // connection is tried and the ASSERT_TRUE around the call ends the test.
    bool Connect() { return m_server.Start() && requesttest::ConnectDSNetwork(m_server.Port()); }
    DWORD FirstAShare() const
    {
        return requesttest::FirstGoods(m_market, [](const testkit::MarketGoods& g)
                                       { return g.cls == testkit::GoodsClass::AShare; });
    }
    // The requests of a packet the server received (a finished subscription's cancel notice,
    // which has no body, left out).
    std::vector<std::string> Bodies(uint16_t packet) const
    {
        // Bodies keep the order in which Received lists them, and callers take back() as the
        // latest request.
        std::vector<std::string> out;
        for (const testkit::QuotePacket& p : m_server.Received())
            if (p.packetId == packet && !p.body.empty())
                out.push_back(p.body);
        return out;
    }

    testsupport::TempDir m_dir;
    testkit::Market m_market{11, 20261216};
    testkit::QuoteServer m_server;
    // Built from m_server and m_market, so it must stay declared after both; members are
    // constructed in declaration order and destroyed in reverse.
    testkit::NewsService m_news{m_server, m_market};
    std::vector<std::string> m_log;
};

TEST_F(NewsListsTest, EveryListTypeServesItsItemsInOneRequest)
{
    const DWORD id = FirstAShare();
    ASSERT_TRUE(Connect());
    // F10 sections, the minute chart's news and the K-line's announcements, each with the
    // count its owner asks for.
    for (const auto& [type, count] :
         std::vector<std::pair<int, int>>{{100, 1000}, {101, 1000}, {102, 2000}, {101, 5}})
    {
        SCOPED_TRACE(type);
        const std::vector<testkit::NewsListItem> items =
            m_news.ListItems(static_cast<int16_t>(type), id);
        // More than five items are needed for the last row to mean anything: with a count of 5 the
        // list must really be cut short, not just end there.
        ASSERT_GT(items.size(), 5u);
        // The list is limited by whichever is smaller, what the server has or what was asked. A
        // count of 5 gives 5, and a count of 1000 gives the whole list when it is shorter.
        const size_t nWanted = std::min(items.size(), static_cast<size_t>(count));
        // The server keeps the packets of the earlier rounds, so one request per round is checked
        // as growth by one rather than as an absolute count.
        const size_t nBefore = Bodies(news::CNewsTitleData_Socket::kListPacket).size();
        // Declared before the provider, which is given its address, so that the listener is
        // destroyed after it.
        Listener listener;
        std::unique_ptr<news::CNewsTitleData> provider(news::CreateNewsTitleData(&listener, type));
        ASSERT_NE(dynamic_cast<news::CNewsTitleData_Socket*>(provider.get()), nullptr);
        CBuffer params = Params(id, count);
        provider->Request(params);
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.completed == 1; }));
        const std::vector<std::string> bodies = Bodies(news::CNewsTitleData_Socket::kListPacket);
        ASSERT_EQ(bodies.size(), nBefore + 1);
        // The exact wire layout: empty text, list type, goods id, first item, wanted count.
        // Changing the order or width of a field in the provider breaks this comparison.
        EXPECT_EQ(bodies.back(), testkit::BodyWriter()
                                     .String("")
                                     .I16(static_cast<int16_t>(type))
                                     .I32(static_cast<int32_t>(id))
                                     .I16(1)
                                     .I16(static_cast<int16_t>(count))
                                     .Data());
        // The argument 1 makes the copy sort ascending whatever the provider's own order is, so
        // the newest item is the last element.
        CSortArray<news::CNewsTitle> ascending(1);
        provider->GetTitles(ascending);
        ASSERT_EQ(ascending.GetSize(), static_cast<INT_PTR>(nWanted));
        // The newest ones, oldest first, dated as the server sent them.
        const testkit::NewsListItem& newest = items.back();
        const news::CNewsTitle& last = ascending[ascending.GetSize() - 1];
        EXPECT_EQ(last.m_strTitle, CString(newest.title.c_str()));
        EXPECT_EQ(last.m_nDate, newest.date);
        EXPECT_EQ(last.m_nTime, newest.time);
        int nDate = 0, nTime = 0;
        // Splitting the item's stored date and time must give the same two numbers that the server
        // sent.
        last.SplitDateTime(nDate, nTime);
        EXPECT_EQ(nDate, newest.date);
        EXPECT_EQ(nTime, newest.time);
        EXPECT_EQ(last.m_nType, type);
        EXPECT_EQ(last.m_nOwnerId, static_cast<int>(id));
    }
}

TEST_F(NewsListsTest, AThousandWantedOfThirtySevenCompletesAtThirtySevenInSeveralReplies)
{
    const DWORD id = FirstAShare();
    std::vector<testkit::NewsListItem> items;
    // Titles and the fourth value, 1000 to 37000, differ for each item, while dates repeat every
    // 15 items: items 0, 15 and 30 share 20261201. Items with the same date must still count as
    // separate ones.
    for (int i = 0; i < 37; ++i)
        items.push_back(
            {20261201 + i % 15, 93000 + i * 100, "消息" + std::to_string(i), (i + 1) * 1000, 500});
    m_news.SetListItems(101, id, items);
    // With ten items a reply, the list arrives as 10, 10, 10 and 7, reaching the total of 37 on
    // the fourth.
    m_news.SetListChunk(10);
    ASSERT_TRUE(Connect());

    Listener listener;
    news::CNewsTitleData_Socket provider(&listener, 101);
    CBuffer params = Params(id, 1000);
    provider.Request(params);
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.completed == 1; }));
    EXPECT_EQ(listener.updated, 3); // 10, 10 and 10 items; the fourth reply completes
    EXPECT_EQ(provider.GetStatus(), 4);
    // The count starts as the 1000 asked for and ends as the server's total. Without that change
    // the list would wait for 963 items that do not exist.
    EXPECT_EQ(provider.m_nCount, 37);
    ASSERT_EQ(provider.GetItems().GetSize(), 37);
    // A set drops equal keys, so a size of 37 proves that no two items share one.
    std::set<std::string> keys;
    for (INT_PTR i = 0; i < provider.GetItems().GetSize(); ++i)
        keys.insert(news::CNewsTitle(provider.GetItems()[i]).GetKey());
    EXPECT_EQ(keys.size(), 37u);
    // Nothing more comes for the finished request.
    wqc::PumpEvents();
    EXPECT_EQ(listener.completed, 1);
}

TEST_F(NewsListsTest, RequestTwiceLeavesOneRequestPending)
{
    const DWORD id = FirstAShare();
    ASSERT_TRUE(Connect());
    Listener listener;
    news::CNewsTitleData_Socket provider(&listener, 102);
    CBuffer first = Params(id, 2000);
    provider.Request(first);
    CDS_NetworkDataProxy* pFirst = provider.GetPendingRequest();
    ASSERT_NE(pFirst, nullptr);
    // The test takes its own reference so that the first request can still be inspected after the
    // provider lets go of it. This also keeps its address from being reused, which makes the
    // pointer comparison below meaningful.
    pFirst->AddRef();
    CBuffer second = Params(id, 2000);
    provider.Request(second);
    EXPECT_NE(provider.GetPendingRequest(), pFirst);
    // The replaced request is finished, status 4, and has no target, so nothing can reach the
    // provider through it.
    EXPECT_EQ(pFirst->GetStatus(), 4);
    EXPECT_EQ(pFirst->GetTarget(), nullptr);
    // Gives back the reference taken above; the pointer must not be used after this.
    pFirst->Release();
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.completed == 1; }));
    // No events are pumped between the two calls, and the server sees a single body: the replaced
    // request is not written.
    EXPECT_EQ(Bodies(news::CNewsTitleData_Socket::kListPacket).size(), 1u);
    EXPECT_EQ(provider.GetItems().GetSize(),
              static_cast<INT_PTR>(m_news.ListItems(102, id).size()));
}

TEST_F(NewsListsTest, ALostLinkEmptiesTheListOnceAndTheNextLinkSubscribesAgain)
{
    const DWORD id = FirstAShare();
    std::vector<testkit::NewsListItem> items;
    for (int i = 0; i < 37; ++i)
        items.push_back({20261216, 93000 + i * 100, "快讯" + std::to_string(i), i + 1, 300});
    m_news.SetListItems(101, id, items);
    m_news.SetListChunk(10);
    m_news.SetListReplyLimit(2); // the list stays unfinished: the subscription is open
    ASSERT_TRUE(Connect());
    Listener listener;
    news::CNewsTitleData_Socket list(&listener, 101);
    CBuffer params = Params(id, 1000);
    list.Request(params);
    // A packed list is a subscription too.
    Listener packedListener;
    news::CNewsTitleData_Socket packed(&packedListener, 805);
    CBuffer none;
    packed.Request(none);
    // Both lists must hold items before the link drops, or their emptying would prove nothing. Two
    // replies of ten leave the first list at 20 of 37.
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return listener.updated == 2 && packedListener.updated == 1; }));
    ASSERT_EQ(list.GetItems().GetSize(), 20);
    ASSERT_GT(packed.GetItems().GetSize(), 0);

    m_server.DropConnections();
    ASSERT_TRUE(wqc::PumpUntil([&] { return list.GetItems().GetSize() == 0; }));
    // The wait above watches only the first list. Pumping once more lets the packed list's notice,
    // and any surplus one, arrive before the counts are compared.
    wqc::PumpEvents();
    // Two replies and one loss make 3; for the packed list below, one reply and one loss make 2. A
    // second notice for the same loss would show here.
    EXPECT_EQ(listener.updated, 3); // one notice
    EXPECT_EQ(packedListener.updated, 2);
    EXPECT_EQ(packed.GetItems().GetSize(), 0);

    // The next link writes both requests again by themselves; the lists fill as before.
    m_news.SetListReplyLimit(0);
    // The server object was not stopped, only its connections were dropped, so the test connects
    // to the same port and does not call Connect, which would start it again.
    ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.completed == 1; }));
    EXPECT_EQ(list.GetItems().GetSize(), 37);
    ASSERT_TRUE(wqc::PumpUntil([&] { return packed.GetItems().GetSize() > 0; }));
    // One body from the first link and one from the second. The test calls Request once, so the
    // second was written by the reconnect.
    EXPECT_EQ(Bodies(news::CNewsTitleData_Socket::kListPacket).size(), 2u);
}

TEST_F(NewsListsTest, PackedListsOfEveryTypeDecode)
{
    ASSERT_TRUE(Connect());
    // Type 802 is absent because the factory gives it a provider of another class, as
    // EachTypeGetsItsProvider shows.
    for (int type : {801, 803, 804, 805, 806})
    {
        SCOPED_TRACE(type);
        const uint16_t packet = testkit::NewsService::PackedPacketOf(type);
        const size_t nBefore = Bodies(packet).size();
        Listener listener;
        std::unique_ptr<news::CNewsTitleData> provider(news::CreateNewsTitleData(&listener, type));
        ASSERT_NE(provider, nullptr);
        CBuffer params; // these lists take no parameters
        provider->Request(params);
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 1; }));
        // A packed list does not complete: after its items arrive it has raised only an update,
        // and its status stays 2, an open subscription.
        EXPECT_EQ(listener.completed, 0);
        EXPECT_EQ(static_cast<news::CNewsTitleData_Socket*>(provider.get())->GetStatus(), 2);
        ASSERT_EQ(Bodies(packet).size(), nBefore + 1);
        // The first number is the check value that a reply must repeat. A reply carrying 600000
        // instead is ignored in the damaged-reply test below.
        EXPECT_EQ(Bodies(packet).back(), testkit::BodyWriter().I32(999999999).I32(0).Data());
        const std::vector<testkit::PackedNewsItem> items = m_news.PackedItems(type, 0);
        CSortArray<news::CNewsTitle> ascending(1);
        provider->GetTitles(ascending);
        ASSERT_EQ(ascending.GetSize(), static_cast<INT_PTR>(items.size()));
        // Newest last in an ascending copy; the server's date-time text as it stands.
        const news::CNewsTitle& last = ascending[ascending.GetSize() - 1];
        EXPECT_EQ(last.m_strDateTime, CString(items.back().dateTime.c_str()));
        EXPECT_EQ(last.m_nNewsId, items.back().newsId);
        EXPECT_EQ(last.m_strTitle, CString(items.back().title.c_str()));
        EXPECT_EQ(last.m_strExtra, CString(items.back().extra.c_str()));
        EXPECT_EQ(last.m_nOwnerId, 0);
    }
}

TEST_F(NewsListsTest, DamagedPackedRepliesKeepTheListWithOneLogLine)
{
    const std::vector<testkit::PackedNewsItem> good = {
        {11, "行业快讯一", "2026-12-16 09:30:00", "来源"},
        {12, "行业快讯二", "2026-12-16 10:30:00", "来源"},
    };
    const std::string goodReply = testkit::NewsService::PackedReply(999999999, 0, good);
    // A packed block whose unpacked list counts more items than it holds.
    testkit::BodyWriter shortList;
    // The list announces 1000 items but ends inside the first record, after its number and title.
    shortList.U8(0).I16(0).I32(1000).I32(13).String("只有一条");
    CCompress packer;
    packer.SetInput(shortList.Data().data(), static_cast<int>(shortList.Data().size()));
    // Packing has to succeed, or the case would test an empty block instead of a well-packed block
    // with a false count.
    ASSERT_TRUE(packer.Compress());
    // Copied with an explicit length because packed bytes may contain zeros, which would end a
    // plain C string early.
    const std::string packedShort(reinterpret_cast<const char*>(packer.GetOutput()),
                                  static_cast<size_t>(packer.GetOutputLength()));
    struct Case
    {
        const char* what;
        std::string reply;
        // Damage costs one log line. A well-formed reply meant for another list costs none, since
        // it is merely not ours.
        size_t logLines;
    };
    // In the first case substr(8) drops the good reply's check value and packed length, four bytes
    // each, so 5000 can be announced in front of the real block.
    const std::vector<Case> cases = {
        {"packed length beyond the bytes",
         testkit::BodyWriter().I32(999999999).I32(5000).Bytes(goodReply.substr(8)).Data(), 1},
        {"negative packed length", testkit::BodyWriter().I32(999999999).I32(-4).Data(), 1},
        {"count beyond the records",
         testkit::BodyWriter()
             .I32(999999999)
             .I32(static_cast<int32_t>(packedShort.size()))
             .Bytes(packedShort)
             .Data(),
         1},
        {"error code 3", testkit::NewsService::PackedReply(999999999, 3, good), 1},
        {"a block that does not unpack", testkit::BodyWriter().I32(999999999).I32(4).I32(0).Data(),
         1},
        {"another list's check value", testkit::NewsService::PackedReply(600000, 0, {}), 0},
    };
    Listener listener;
    news::CNewsTitleData_Socket provider(&listener, 805);
    CBuffer params;
    provider.Request(params); // no link: nothing sent
    EXPECT_EQ(FeedReply(provider, goodReply), 2);
    ASSERT_EQ(TitlesOf(provider.GetItems()),
              (std::vector<std::string>{"行业快讯二", "行业快讯一"}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for every case so that the size compared below counts the lines of this reply
        // alone.
        m_log.clear();
        FeedReply(provider, c.reply);
        EXPECT_EQ(TitlesOf(provider.GetItems()),
                  (std::vector<std::string>{"行业快讯二", "行业快讯一"}));
        EXPECT_EQ(m_log.size(), c.logLines);
    }
    // A good reply with no items empties it.
    FeedReply(provider, testkit::NewsService::PackedReply(999999999, 0, {}));
    // Shows that an empty list is a valid answer, different from a failed one, which keeps the old
    // items.
    EXPECT_EQ(provider.GetItems().GetSize(), 0);
}

// The announced count is weighed against the bytes present before the clear flag takes effect.
// Were the flag obeyed first, a damaged reply would wipe a good list.
TEST_F(NewsListsTest, ACountBeyondTheBytesOfAListReplyKeepsTheItems)
{
    Listener listener;
    news::CNewsTitleData_Socket provider(&listener, 101);
    CBuffer params = Params(600000, 1000);
    provider.Request(params);
    auto reply = [](uint8_t clear, int n, const std::vector<std::string>& titles)
    {
        testkit::BodyWriter w;
        // The count is written independently of the titles so that the two can disagree. 60,000
        // does not fit a signed short; the cast turns it into -5536, whose two bytes are the same,
        // 0xEA60.
        w.String("").I16(101).I32(600000).U8(clear).I16(100).I16(static_cast<int16_t>(n));
        // Each item gets its own position, i + 1, so that none is dropped as a repeat of another.
        for (size_t i = 0; i < titles.size(); ++i)
            w.U8(1)
                .I16(0)
                .I32(20261216)
                .I32(93000)
                .String(titles[i])
                .I32(static_cast<int32_t>(i + 1))
                .I32(10)
                .I32(600000);
        return w.Data();
    };
    FeedReply(provider, reply(1, 2, {"甲", "乙"}));
    ASSERT_EQ(provider.GetItems().GetSize(), 2);
    m_log.clear();
    // Clear flag 1, but 60,000 items announced in a few bytes: nothing is cleared.
    FeedReply(provider, reply(1, 60000, {"丙"}));
    EXPECT_EQ(provider.GetItems().GetSize(), 2);
    EXPECT_EQ(m_log.size(), 1u);
}

// Needs no fixture: creating a provider requires neither a link nor the event loop.
TEST(NewsFactoryTest, EachTypeGetsItsProvider)
{
    Listener listener;
    struct Row
    {
        int type;
        const std::type_info* cls; // null: no provider
        int kind;
    };
    const std::vector<Row> rows = {
        {100, &typeid(news::CNewsTitleData_Socket), 2},
        {101, &typeid(news::CNewsTitleData_Socket), 2},
        {102, &typeid(news::CNewsTitleData_Socket), 2},
        {801, &typeid(news::CNewsTitleData_Socket), 2},
        {803, &typeid(news::CNewsTitleData_Socket), 2},
        {806, &typeid(news::CNewsTitleData_Socket), 2},
        {700, &typeid(news::CNewsTitleData_Stock), 1},
        {701, &typeid(news::CNewsTitleData_Focus), 0},
        {707, &typeid(news::CNewsTitleData_ZXXW), 1},
        {710, &typeid(news::CNewsTitleData_ZXGG), 1},
        {802, &typeid(news::CNewsTitleData_WQCompany), 1},
        {706, nullptr, 0},
        {800, nullptr, 0},
        {900, nullptr, 0},
        {1000, nullptr, 0},
        {0, nullptr, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        std::unique_ptr<news::CNewsTitleData> provider(
            news::CreateNewsTitleData(&listener, row.type));
        if (row.cls == nullptr)
        {
            // An unserved type yields null, so the loop must move on before the provider is
            // dereferenced.
            EXPECT_EQ(provider, nullptr);
            continue;
        }
        ASSERT_NE(provider, nullptr);
        const news::CNewsTitleData& made = *provider;
        // typeid through a reference gives the class of the object actually made and demands an
        // exact match, where dynamic_cast would also accept a derived class.
        EXPECT_EQ(typeid(made), *row.cls);
        EXPECT_EQ(provider->m_nKind, row.kind);
        // A provider of kind 0 reports type 0 whatever type was asked for: 701 gives 0, while 700
        // gives 700.
        EXPECT_EQ(provider->GetType(), row.kind == 0 ? 0 : row.type);
    }
}

} // namespace newsliststest
