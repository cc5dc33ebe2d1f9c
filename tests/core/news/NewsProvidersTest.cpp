// The socket news providers of the company-information sections: the list (packet 25201) and
// the body (packet 25301) against the test kit's news service and with replies fed by hand, the
// body cache and what bad replies leave behind.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsContent.h"
#include "core/news/NewsTitleData.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace newsproviderstest
{

// The literal dates in ListReply, in Section and in the date check of the first test write the
// same day by hand and have to change with it.
constexpr DWORD kDate = 20261216;

// Each reply raises exactly one of the two notices, which is why the hand-fed test compares their
// sum.
struct TitleListener : news::IUpdateNewsTitleDataListener
{
    void OnNewsTitleUpdated() override { ++updated; }
    void OnNewsTitleCompleted() override { ++completed; }
    int updated = 0;
    int completed = 0;
};

// There is no separate notice for a finished body. Tests that need the end look for status 4 on
// the provider.
struct ContentListener : news::IUpdateNewsContentDataListener
{
    void OnNewsContentUpdated() override { ++updated; }
    int updated = 0;
};

CBuffer ListParams(DWORD dwGoodsID, int nCount = 1000)
{
    CBuffer params;
    params.WriteInt(static_cast<INT32>(dwGoodsID));
    params.WriteShort(1);
    params.WriteShort(nCount);
    return params;
}

// Hands a reply body to a provider's reader as the connection does; returns the status.
int Feed(INetworkDataProxy& provider, const std::string& body)
{
    // The header is blank, so the outcome of these tests rests on the reply body alone.
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return provider.ReadReply(head, buffer);
}

// Writes a list reply whose total is set apart from the number of items in it. A total of 3 with
// one item is the first part of a longer list and leaves the status at 2.
std::string ListReply(int nType, DWORD dwGoodsID, uint8_t clear, int nTotal,
                      const std::vector<std::pair<std::string, int>>& items)
{
    testkit::BodyWriter w;
    w.String("").I16(static_cast<int16_t>(nType)).I32(static_cast<int32_t>(dwGoodsID)).U8(clear);
    w.I16(static_cast<int16_t>(nTotal)).I16(static_cast<int16_t>(items.size()));
    for (const auto& [title, pos] : items)
        w.U8(1).I16(0).I32(20261216).I32(93000).String(title).I32(pos).I32(500).I32(
            static_cast<int32_t>(dwGoodsID));
    return w.Data();
}

// A chunk repeats the item's type, owner, position and full length, by which the reader tells
// whose it is, and then gives its own offset and size. Offset 20 with 20 bytes covers bytes 20 to
// 39 of the body.
std::string BodyChunk(const news::CNewsTitle& item, int nOffset, const std::string& chunk)
{
    return testkit::BodyWriter()
        .String("")
        .I16(static_cast<int16_t>(item.m_nType))
        .I32(item.m_nOwnerId)
        .I32(item.m_nBodyPos)
        .I32(item.m_nBodyLen)
        .I32(nOffset)
        .I16(static_cast<int16_t>(chunk.size()))
        .Bytes(chunk)
        .Data();
}

// Keeps the array's order, so a caller wanting list order passes an ascending copy.
std::vector<std::string> Titles(const CSortArray<news::CNewsTitle>& arr)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        out.emplace_back(arr[i].m_strTitle.GetString());
    return out;
}

class NewsProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wqc::EnsureEventLoop();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
    }
    void TearDown() override
    {
        INetwork** slot = GetDSNetworkSlot();
        // The slot can be filled without Connect, since a Request with no link puts an unconnected
        // one there. It is therefore checked here in every test.
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        // Lets events left over from the release run while the server and the fixture's members
        // still exist.
        wqc::PumpEvents();
        m_server.Stop();
        pelvar::SetAppPathOverride("");
    }
    bool Connect() { return m_server.Start() && requesttest::ConnectDSNetwork(m_server.Port()); }
    DWORD FirstAShare() const
    {
        return requesttest::FirstGoods(m_market, [](const testkit::MarketGoods& g)
                                       { return g.cls == testkit::GoodsClass::AShare; });
    }
    // Builds by hand the title a list would have brought, using the server's own locator and the
    // real body length, so that a body can be requested without loading the list. The index starts
    // at 0, and at() throws if it is out of range.
    news::CNewsTitle Section(DWORD dwGoodsID, int nIndex) const
    {
        const std::vector<testkit::NewsSection> sections = m_news.Sections(dwGoodsID);
        news::CNewsTitle item;
        item.m_nType = 100;
        item.m_nOwnerId = static_cast<int>(dwGoodsID);
        item.m_nBodyPos = testkit::NewsService::BodyLocator(nIndex);
        item.m_nBodyLen = static_cast<int>(sections.at(static_cast<size_t>(nIndex)).body.size());
        item.m_strTitle = sections.at(static_cast<size_t>(nIndex)).title;
        item.m_strDateTime = "2026-12-16 09:00:00";
        return item;
    }
    // The cache holds one file per item, in a folder named after the type, such as
    // NewsContentCache/100/ and the item's key with .dat. The item is taken by value so that
    // GetKey works on a copy.
    std::filesystem::path CachePath(news::CNewsTitle item) const
    {
        return m_dir.path() / "NewsContentCache" / std::to_string(item.m_nType) /
               (std::string(item.GetKey()) + ".dat");
    }

    testsupport::TempDir m_dir;
    testkit::Market m_market{7, kDate};
    testkit::QuoteServer m_server;
    testkit::NewsService m_news{m_server, m_market};
};

TEST_F(NewsProvidersTest, ListOfTwoRepliesCompletesWithEverySectionInOrder)
{
    const DWORD id = FirstAShare();
    ASSERT_NE(id, 0u);
    const std::vector<testkit::NewsSection> sections = m_news.Sections(id);
    ASSERT_GT(sections.size(), 3u); // two replies
    ASSERT_TRUE(Connect());

    TitleListener listener;
    // No type is passed: the default is 100, as the request body checked below shows.
    news::CNewsTitleData_Socket provider(&listener);
    CBuffer params = ListParams(id);
    provider.Request(params);
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.completed == 1; }));
    EXPECT_EQ(listener.updated, 1); // the first half only updates
    EXPECT_EQ(provider.GetStatus(), 4);

    // The request as the server read it: empty text, type, goods, first item, count.
    std::vector<std::string> bodies;
    for (const testkit::QuotePacket& p : m_server.Received())
        if (p.packetId == testkit::NewsService::kListPacket)
            bodies.push_back(p.body);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], testkit::BodyWriter()
                             .String("")
                             .I16(100)
                             .I32(static_cast<int32_t>(id))
                             .I16(1)
                             .I16(1000)
                             .Data());

    // The provider's own array is newest (largest locator) first; an ascending copy is in the
    // list's order, each item keyed and dated.
    const CSortArray<news::CNewsTitle>& own = provider.GetItems();
    ASSERT_EQ(own.GetSize(), static_cast<INT_PTR>(sections.size()));
    EXPECT_EQ(own[0].m_strTitle, CString(sections.back().title));
    CSortArray<news::CNewsTitle> ascending(1);
    provider.GetTitles(ascending);
    std::vector<std::string> expected;
    for (const testkit::NewsSection& s : sections)
        expected.push_back(s.title);
    // Locators grow with the section index, so sorting by them ascending gives back the server's
    // section order.
    EXPECT_EQ(Titles(ascending), expected);
    for (INT_PTR i = 0; i < ascending.GetSize(); ++i)
    {
        EXPECT_EQ(ascending[i].m_nType, 100);
        EXPECT_EQ(ascending[i].m_nOwnerId, static_cast<int>(id));
        EXPECT_EQ(ascending[i].m_nBodyPos, testkit::NewsService::BodyLocator(static_cast<int>(i)));
        EXPECT_EQ(ascending[i].m_nBodyLen,
                  static_cast<int>(sections[static_cast<size_t>(i)].body.size()));
        EXPECT_EQ(ascending[i].m_strDateTime.Left(11), CString("2026-12-16 "));
        // The key is 32 characters long and also names the item's cache file.
        EXPECT_EQ(std::strlen(ascending[i].m_szKey), 32u);
    }
}

TEST_F(NewsProvidersTest, WithoutALinkTheListIsEmptiedAndToldAtOnce)
{
    TitleListener listener;
    news::CNewsTitleData_Socket provider(&listener);
    // Put in by hand so that the emptying can be seen; an empty list would pass even if nothing
    // were cleared.
    provider.m_arTitles.Add(news::CNewsTitle());
    CBuffer params = ListParams(600000);
    provider.Request(params); // the slot gets an unconnected link
    EXPECT_EQ(listener.updated, 1);
    EXPECT_EQ(listener.completed, 0);
    EXPECT_EQ(provider.GetItems().GetSize(), 0);
    // Nothing waits for a later link, yet the id and count of the request are remembered, as the
    // next two checks show.
    EXPECT_EQ(provider.GetPendingRequest(), nullptr);
    EXPECT_EQ(provider.m_nId, 600000);
    EXPECT_EQ(provider.m_nCount, 1000);
}

TEST_F(NewsProvidersTest, ListRepliesFedByHand)
{
    const DWORD id = 600000;
    struct Step
    {
        const char* what;
        std::string reply;
        std::vector<std::string> titles; // ascending by locator afterwards
        int status;
    };
    // Each item ends in three four-byte numbers. Cutting 10 bytes leaves 2 of those 12, so the
    // second item is incomplete and only the first can be kept.
    const std::string cut = ListReply(100, id, 0, 3, {{"公司概况", 2000}, {"财务分析", 3000}});
    // The steps share one provider and build on each other, so their order matters. After the cut
    // reply 2 of 3 items are held, and the next item reaches the total and turns the status to 4.
    const std::vector<Step> steps = {
        {"first reply clears", ListReply(100, id, 1, 3, {{"最新提示", 1000}}), {"最新提示"}, 2},
        {"another goods is left", ListReply(100, id + 1, 1, 3, {{"其他", 5000}}), {"最新提示"}, 2},
        {"another type is left", ListReply(101, id, 1, 3, {{"其他", 5000}}), {"最新提示"}, 2},
        {"a cut reply keeps the items read before the cut",
         cut.substr(0, cut.size() - 10),
         {"最新提示", "公司概况"},
         2},
        {"clear 0 adds; the total is reached",
         ListReply(100, id, 0, 3, {{"股东研究", 4000}}),
         {"最新提示", "公司概况", "股东研究"},
         4},
        {"an identical item is dropped",
         ListReply(100, id, 0, 3, {{"公司概况", 2000}}),
         {"最新提示", "公司概况", "股东研究"},
         4},
        {"clear 1 replaces", ListReply(100, id, 1, 1, {{"高管介绍", 9000}}), {"高管介绍"}, 4},
    };
    TitleListener listener;
    news::CNewsTitleData_Socket provider(&listener);
    CBuffer params = ListParams(id);
    // Tells the provider which goods it is for, so that the replies for id + 1 and for type 101
    // can be recognised as foreign.
    provider.Request(params);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Taken inside the loop because Request has already raised a notice, and each step must
        // add exactly one, even when its reply is left aside.
        const int nBefore = listener.updated + listener.completed;
        EXPECT_EQ(Feed(provider, step.reply), step.status);
        EXPECT_EQ(listener.updated + listener.completed, nBefore + 1); // told every time
        CSortArray<news::CNewsTitle> ascending(1);
        provider.GetTitles(ascending);
        std::vector<std::string> got = Titles(ascending);
        EXPECT_EQ(got, step.titles);
    }
    // A lone lead byte at the end of a title goes.
    Feed(provider, ListReply(100, id, 1, 1, {{std::string("年报\xB0"), 100}}));
    ASSERT_EQ(provider.GetItems().GetSize(), 1);
    EXPECT_EQ(provider.GetItems()[0].m_strTitle, CString("年报"));
}

TEST_F(NewsProvidersTest, ABodyInThreeChunksCompletesAndIsCachedOnce)
{
    const DWORD id = FirstAShare();
    std::string body;
    // Numbered lines make every part of the text different, so a lost, repeated or swapped chunk
    // would change the result.
    for (int i = 0; body.size() < 10000; ++i)
        body += "第" + std::to_string(i) + "行：公司经营情况良好。\r\n";
    // Cut to exactly 10000 bytes so that chunks of 4000 give 4000, 4000 and 2000.
    body.resize(10000);
    m_news.SetSections(id, {{"公司概况", body}});
    ASSERT_TRUE(Connect());

    ContentListener listener;
    std::unique_ptr<news::CNewsContentData> provider(news::CreateNewsContentData(100, &listener));
    ASSERT_NE(provider, nullptr);
    const news::CNewsTitle item = Section(id, 0);
    provider->SetTitle(item);
    // The fixture's folder is new, so the cache is empty and the body has to come from the server.
    EXPECT_FALSE(provider->LoadCache());
    provider->Request();
    auto* pSocket = static_cast<news::CNewsContentData_Socket*>(provider.get());
    ASSERT_TRUE(wqc::PumpUntil([&] { return pSocket->GetStatus() == 4; }));
    EXPECT_EQ(listener.updated, 3); // 4,000, 4,000 and 2,000 bytes
    news::CNewsContent content;
    provider->GetContent(content);
    EXPECT_EQ(content.m_strContent.StdString(), body);
    EXPECT_EQ(content.m_nReceived, 10000);
    EXPECT_EQ(content.m_nTotal, 10000);
    const std::filesystem::path cache = CachePath(item);
    ASSERT_TRUE(std::filesystem::exists(cache));
    // The file is as long as the body, so it holds the text bytes with nothing added.
    EXPECT_EQ(std::filesystem::file_size(cache), 10000u);
    // No file with the .tmp extension may stay behind once the finished body is in place.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cache).replace_extension(".tmp")));

    // The next provider finds it in the cache.
    ContentListener other;
    std::unique_ptr<news::CNewsContentData> second(news::CreateNewsContentData(100, &other));
    second->SetTitle(item);
    // The second provider does not call Request. Its text comes from the file alone, and the
    // server's request count below stays at 1.
    ASSERT_TRUE(second->LoadCache());
    second->GetContent(content);
    EXPECT_EQ(content.m_strContent.StdString(), body);
    EXPECT_EQ(m_news.BodyRequests(), 1);
}

TEST_F(NewsProvidersTest, AShortBodyIsShownButNotCachedAndACutOneNeither)
{
    const DWORD id = FirstAShare();
    // A body of 39 bytes is too short to be cached, while the 60-byte body of the last test is
    // cached; the limit lies between the two.
    const std::string shortBody(39, 'x');
    std::string longBody(9000, 'y');
    m_news.SetSections(id, {{"最新提示", shortBody}, {"公司概况", longBody}});
    ASSERT_TRUE(Connect());

    ContentListener listener;
    std::unique_ptr<news::CNewsContentData> provider(news::CreateNewsContentData(100, &listener));
    auto* pSocket = static_cast<news::CNewsContentData_Socket*>(provider.get());
    const news::CNewsTitle shortItem = Section(id, 0);
    provider->SetTitle(shortItem);
    provider->Request();
    ASSERT_TRUE(wqc::PumpUntil([&] { return pSocket->GetStatus() == 4; }));
    news::CNewsContent content;
    provider->GetContent(content);
    EXPECT_EQ(content.m_strContent.StdString(), shortBody);
    EXPECT_FALSE(std::filesystem::exists(CachePath(shortItem)));

    // The chunks stop after the first: the body stays incomplete and uncached.
    m_news.SetChunkLimit(1);
    const news::CNewsTitle longItem = Section(id, 1);
    provider->SetTitle(longItem);
    // The short body has already raised the counter to 1. Without this reset the wait below would
    // end at once, before the first chunk of the long body.
    listener.updated = 0;
    provider->Request();
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 1; }));
    // The body holds 4000 of 9000 bytes, so the status remains 2. It can be shown, but a part of a
    // body must not reach the cache, where it would later pass for the whole.
    EXPECT_EQ(pSocket->GetStatus(), 2);
    provider->GetContent(content);
    EXPECT_EQ(content.m_nReceived, 4000);
    EXPECT_EQ(content.m_nTotal, 9000);
    EXPECT_FALSE(std::filesystem::exists(CachePath(longItem)));
}

TEST_F(NewsProvidersTest, BodyChunksFedByHandNeverLeaveAGapOrARepeat)
{
    ContentListener listener;
    news::CNewsContentData_Socket provider(&listener);
    news::CNewsTitle item;
    item.m_nType = 100;
    item.m_nOwnerId = 600000;
    item.m_nBodyPos = 1000;
    item.m_nBodyLen = 60;
    item.m_strTitle = "公司概况";
    // Incoming chunks are compared with this title, so it is set before anything is fed.
    provider.SetTitle(item);
    const std::string a(20, 'a'), b(20, 'b'), c(20, 'c');
    news::CNewsTitle other = item;
    // Only the position differs, which is enough to make it another item with the same type, owner
    // and length.
    other.m_nBodyPos = 2000;
    struct Step
    {
        const char* what;
        std::string reply;
        std::string text;
        int status;
    };
    // A chunk is taken when its offset is not beyond the bytes held and its end is within the
    // total. With 20 held, offset 40 would leave a gap; offset 20 sent again cuts the text back to
    // 20 and adds to it; 40 plus 21 bytes makes 61, more than 60. Offset 0 starts over.
    const std::vector<Step> steps = {
        {"first chunk", BodyChunk(item, 0, a), a, 2},
        {"a chunk past a missing one is dropped", BodyChunk(item, 40, c), a, 2},
        {"another item's chunk is left", BodyChunk(other, 20, b), a, 2},
        {"the next chunk", BodyChunk(item, 20, b), a + b, 2},
        {"a chunk again at 20 replaces from there", BodyChunk(item, 20, b), a + b, 2},
        {"a chunk reaching past the total is dropped", BodyChunk(item, 40, c + "d"), a + b, 2},
        {"offset 0 again restarts", BodyChunk(item, 0, b), b, 2},
        {"cut reply adds nothing", BodyChunk(item, 20, a).substr(0, 30), b, 2},
        {"then the rest", BodyChunk(item, 20, a), b + a, 2},
        {"and the last completes", BodyChunk(item, 40, c), b + a + c, 4},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const int nBefore = listener.updated;
        Feed(provider, step.reply);
        // Dropped chunks raise a notice too, so a listener must not read a notice as new text.
        EXPECT_EQ(listener.updated, nBefore + 1);
        news::CNewsContent content;
        provider.GetContent(content);
        EXPECT_EQ(content.m_strContent.StdString(), step.text);
        // The received count follows the text down as well as up: the restart at offset 0 takes it
        // from 40 back to 20.
        EXPECT_EQ(content.m_nReceived, static_cast<int>(step.text.size()));
        EXPECT_EQ(provider.GetStatus(), step.status);
    }
    // The file appears although no request was made: reaching the full length is what writes the
    // cache.
    EXPECT_TRUE(std::filesystem::exists(CachePath(item)));
    // A type without a body provider gives null, so callers have to check the result before using
    // it.
    EXPECT_EQ(news::CreateNewsContentData(800, &listener), nullptr);
}

} // namespace newsproviderstest
