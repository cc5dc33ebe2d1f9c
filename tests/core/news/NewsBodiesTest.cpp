// The bodies of every news type: the chunked 25301 bodies and the packed 80x bodies from the
// test kit's news service and fed by hand, the web bodies from the test kit's article pages
// with each service's address and shape, the extraction of each shape from texts fed by hand,
// and what the body cache keeps and refuses.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsContent.h"
#include "core/news/NewsLog.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "platform/wqc/Network.h"
#include "testkit/HttpService.h"
#include "testkit/Market.h"
#include "testkit/NewsPages.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace newsbodiestest
{

namespace fs = std::filesystem;

// Counts the notices, so a test can wait for a given number of them and also notice one too many.
struct BodyListener : news::IUpdateNewsContentDataListener
{
    void OnNewsContentUpdated() override { ++updated; }
    int updated = 0;
};

std::string Utf8(const char8_t* psz)
{
    return reinterpret_cast<const char*>(psz);
}

// Reads the body through GetContent, the provider's own way out, and gives its bytes for
// comparison.
std::string BodyOf(const news::CNewsContentData& provider)
{
    news::CNewsContent content;
    provider.GetContent(content);
    return content.m_strContent.StdString();
}

// A file that is missing or cannot be opened reads as an empty string, so comparing with a
// non-empty body also proves that the file exists.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands a reply straight to the provider without a connection, under a packet head of zeros, and
// returns the status ReadReply reports.
int FeedReply(INetworkDataProxy& provider, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return provider.ReadReply(head, buffer);
}

// Gives each test its own quote server, news service, web service and log. A test starts just the
// server it needs, with Connect for the socket bodies or StartPages for the web bodies.
class NewsBodiesTest : public coretest::ProgramFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
    }
    void SetUp() override
    {
        // The sink keeps a pointer to this fixture, so TearDown has to take it out before the
        // fixture goes.
        news::SetNewsLogSink([this](const CString& strLine)
                             { m_log.emplace_back(strLine.GetString()); });
    }
    void TearDown() override
    {
        news::SetNewsLogSink({});
        // The slot is empty in tests that never connected. The connection is released before its
        // server stops, and the pump between the two lets events already queued run while the
        // members still exist.
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
        m_server.Stop();
        m_http.Stop();
    }
    // The port is read only after the server has started, as && stops at the first failure.
    bool Connect() { return m_server.Start() && requesttest::ConnectDSNetwork(m_server.Port()); }
    // Returns void because ASSERT_TRUE needs that. A failure leaves this helper but not the test
    // that called it. The four host settings point the providers at the local service, whose
    // address is known only after Start.
    void StartPages()
    {
        testkit::AddNewsPages(m_http);
        ASSERT_TRUE(m_http.Start());
        for (const char* key : {"WQNewsHost", "StockAppHost", "EventDataHost", "NewsByUrlHost"})
            WritePrivateProfileString("Web", key, m_http.BaseUrl().c_str(), GetConfigFilePath());
    }
    // The layout is NewsContentCache/type/key.dat. The item comes by value, so GetKey works on a
    // copy and the caller's item stays as it was.
    fs::path CachePath(news::CNewsTitle item) const
    {
        return m_app.path() / "NewsContentCache" / std::to_string(item.m_nType) /
               (std::string(item.GetKey()) + ".dat");
    }
    std::vector<testkit::HttpRequestInfo> Asked() const { return m_http.Requests(); }

    // Members are built in the order of their declaration, and m_news is made from m_server and
    // m_market, so it has to stand after both.
    testkit::Market m_market{7, 20261216};
    testkit::QuoteServer m_server;
    testkit::NewsService m_news{m_server, m_market};
    testkit::HttpService m_http;
    std::vector<std::string> m_log;
};

// A type-101 item of ten thousand bytes in chunks of 4,000, 4,000 and 2,000: one cache file
// through a ".tmp" file; a cache file already there is kept as it is.
TEST_F(NewsBodiesTest, AMinuteNewsBodyInThreeChunksIsCachedThroughATemporaryFile)
{
    const DWORD id = 600000;
    // The running number makes the lines differ, so chunks joined in the wrong order or taken
    // twice would show. The loop ends at 10000 bytes or more and the resize cuts the rest,
    // possibly inside a character, which does no harm in a comparison of bytes.
    std::string body;
    for (int i = 0; body.size() < 10000; ++i)
        body += "第" + std::to_string(i) + "条：盘中异动，成交放大。\r\n";
    body.resize(10000, ' ');
    m_news.SetListItems(101, id, {{20261216, 93500, "盘中异动", 7000, 10000}});
    m_news.SetBody(101, id, 7000, body);
    ASSERT_TRUE(Connect());

    news::CNewsTitle item;
    item.m_nType = 101;
    item.m_nOwnerId = static_cast<int>(id);
    // Position and length repeat those given to the news service above; together with type and
    // owner they name the body in the request.
    item.m_nBodyPos = 7000;
    item.m_nBodyLen = 10000;
    item.m_strTitle = "盘中异动";
    item.m_strDateTime = "2026-12-16 09:35:00";

    struct Case
    {
        const char* what;
        bool cachedBefore;
    };
    for (const Case& c : {Case{"a cache file already", true}, Case{"no cache file yet", false}})
    {
        SCOPED_TRACE(c.what);
        // Each round starts without a cache folder, so the second one cannot find the file that
        // the first one left.
        fs::remove_all(m_app.path() / "NewsContentCache");
        if (c.cachedBefore)
        {
            fs::create_directories(CachePath(item).parent_path());
            std::ofstream(CachePath(item), std::ios::binary) << "an older body that stays";
        }
        BodyListener listener;
        std::unique_ptr<news::CNewsContentData> provider(
            news::CreateNewsContentData(101, &listener));
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->m_nKind, 2);
        provider->SetTitle(item);
        provider->Request();
        // The cast relies on the factory giving a socket provider for type 101, which the factory
        // test checks with dynamic_cast.
        auto* pSocket = static_cast<news::CNewsContentData_Socket*>(provider.get());
        ASSERT_TRUE(wqc::PumpUntil([&] { return pSocket->GetStatus() == 4; }));
        // One notice for each chunk: a listener can show the text while it is still growing.
        EXPECT_EQ(listener.updated, 3);
        EXPECT_EQ(BodyOf(*provider), body);
        // The body shown is the one from the server in both rounds; only the file differs. An
        // existing file is neither read in place of the request nor overwritten.
        EXPECT_EQ(ReadAll(CachePath(item)),
                  c.cachedBefore ? std::string("an older body that stays") : body);
        EXPECT_FALSE(fs::exists(fs::path(CachePath(item)).replace_extension(".tmp")));
    }
    // The request named the item as the server reads it (the connection's notices of requests
    // that ended have no body).
    EXPECT_EQ(m_news.BodyRequests(), 2);
    std::vector<std::string> bodies;
    for (const testkit::QuotePacket& p : m_server.Received())
        if (p.packetId == testkit::NewsService::kBodyPacket && !p.body.empty())
            bodies.push_back(p.body);
    ASSERT_EQ(bodies.size(), 2u);
    // The request body is an empty string, then the type in 16 bits, then owner, position and
    // length in 32 bits each.
    EXPECT_EQ(bodies[0],
              testkit::BodyWriter().String("").I16(101).I32(600000).I32(7000).I32(10000).Data());
}

// The packed bodies come whole on the packed lists' packets, asked by news id.
TEST_F(NewsBodiesTest, PackedBodiesAreAskedByNewsIdAndCached)
{
    ASSERT_TRUE(Connect());
    struct Case
    {
        int type;
        WORD packet;
    };
    for (const Case& c :
         {Case{801, 32001}, Case{803, 28801}, Case{804, 32301}, Case{805, 32401}, Case{806, 32501}})
    {
        SCOPED_TRACE(c.type);
        news::CNewsTitle item;
        item.m_nType = c.type;
        // Gives each type an id of its own, 80100007 for type 801, so a body left over from
        // another round cannot match.
        item.m_nNewsId = static_cast<UINT>(c.type) * 100000 + 7;
        item.m_strTitle = "要闻";
        item.m_strDateTime = "2026-12-16 10:00:00";
        BodyListener listener;
        std::unique_ptr<news::CNewsContentData> provider(
            news::CreateNewsContentData(c.type, &listener));
        ASSERT_NE(provider, nullptr);
        provider->SetTitle(item);
        provider->Request();
        // The whole body comes in one reply, hence one notice. The wait goes by the listener
        // because these providers are back at status 0 afterwards, not at the 4 that the chunked
        // body ends on.
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 1; }));
        const std::string expected = m_news.PackedBody(item.m_nNewsId);
        EXPECT_EQ(BodyOf(*provider), expected);
        EXPECT_EQ(ReadAll(CachePath(item)), expected);
        EXPECT_EQ(static_cast<news::CNewsContentData_Socket*>(provider.get())->GetStatus(), 0);
        const std::vector<testkit::QuotePacket> received = m_server.Received();
        // back() on an empty vector is undefined, so the test must stop here if nothing arrived.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().packetId, c.packet);
        // These types send 999999999 where type 800 sends the number of its goods; the news id
        // follows.
        EXPECT_EQ(
            received.back().body,
            testkit::BodyWriter().I32(999999999).I32(static_cast<int32_t>(item.m_nNewsId)).Data());
    }
    // One request for each of the five types.
    EXPECT_EQ(m_news.PackedBodyRequests(), 5);
}

TEST_F(NewsBodiesTest, PackedBodyRepliesFedByHand)
{
    news::CNewsTitle item;
    item.m_nType = 800;
    item.m_nOwnerId = 600000;
    item.m_nNewsId = 55;
    item.m_strTitle = "公司新闻";
    BodyListener listener;
    // Built directly because the factory gives no provider for type 800.
    news::CNewsContentData_Socket provider(&listener);
    provider.SetTitle(item);
    const std::string body = "<p>本公司董事会审议通过年度利润分配预案，每10股派发现金红利3元。</p>";
    const std::string whole = testkit::NewsService::PackedBodyReply(600000, 1, body);
    struct Step
    {
        const char* what;
        std::string reply;
        std::string text;
        int status;
    };
    // The steps share one provider, so their order counts. Status 2 means it still waits, as the
    // reply was for other goods; 4 means it is done, with or without a body. The last step has to
    // follow the good one: its length of 4 matches its bytes, so it fails only at unpacking, and
    // by then there is a body to keep.
    const std::vector<Step> steps = {
        {"another goods' reply is left", testkit::NewsService::PackedBodyReply(600001, 1, "x"), "",
         2},
        {"no body on the server", testkit::NewsService::PackedBodyReply(600000, 0, ""), "", 4},
        {"a cut reply", whole.substr(0, whole.size() - 5), "", 4},
        {"a packed length beyond the bytes",
         testkit::BodyWriter().I32(600000).I32(5000).Bytes("abc").Data(), "", 4},
        {"the body", whole, body, 4},
        {"a text that does not unpack leaves the body",
         testkit::BodyWriter().I32(600000).I32(4).Bytes("abcd").Data(), body, 4},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const int nBefore = listener.updated;
        EXPECT_EQ(FeedReply(provider, step.reply), step.status);
        // Each of these replies gives one notice, even the one for other goods and those that
        // bring no text.
        EXPECT_EQ(listener.updated, nBefore + 1);
        EXPECT_EQ(BodyOf(provider), step.text);
    }
    // The reply that did not unpack came last, and it has not touched the file either.
    EXPECT_EQ(ReadAll(CachePath(item)), body);
    // The request of type 800 names the goods in place of every goods.
    BYTE head[16] = {};
    CBuffer out(64, TRUE);
    ASSERT_TRUE(provider.WriteRequest(head, out));
    // The packet number stands in head bytes 2 and 3, low byte first: 28801 is 0x7081, so 0x81
    // comes before 0x70.
    EXPECT_EQ(head[2] | head[3] << 8, 28801);
    // The length is passed along because the numbers contain zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetBufferLen()),
              testkit::BodyWriter().I32(600000).I32(55).Data());
}

// The kind tells the two families apart, 2 for socket and 1 for web. The type number alone does
// not: 802 is a web type among the socket types 801 to 806, and 800 has no provider at all.
TEST_F(NewsBodiesTest, TheFactoryGivesEveryTypeItsProvider)
{
    BodyListener listener;
    for (int type : {100, 101, 102, 801, 803, 804, 805, 806})
    {
        std::unique_ptr<news::CNewsContentData> p(news::CreateNewsContentData(type, &listener));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->m_nKind, 2) << type;
        EXPECT_NE(dynamic_cast<news::CNewsContentData_Socket*>(p.get()), nullptr) << type;
    }
    for (int type : {700, 701, 706, 707, 710, 802, 900, 1000})
    {
        std::unique_ptr<news::CNewsContentData> p(news::CreateNewsContentData(type, &listener));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->m_nKind, 1) << type;
        EXPECT_NE(dynamic_cast<news::CNewsContentData_Http*>(p.get()), nullptr) << type;
    }
    for (int type : {0, 103, 800, 807, 999})
        EXPECT_EQ(news::CreateNewsContentData(type, &listener), nullptr) << type;
}

// Each web type asks its service's address and takes the body out of that service's shape.
TEST_F(NewsBodiesTest, EachWebBodyAsksItsAddressAndReadsItsShape)
{
    StartPages();
    // The plain literals hold text in the program's own encoding, the u8 one holds UTF-8. The
    // first body has to come back as it was served, while the second is expected as its plain
    // twin, so the provider must convert it.
    const std::string gbkBody =
        "<p>本平台消息：今日两市主要指数窄幅震荡，成交额较上一交易日略有放大。</p>";
    const std::string utf8Body =
        Utf8(u8"公告正文：公司第三季度营业收入同比增长百分之十二，净利润同比增长百分之八。");
    const std::string gbkOfUtf8 =
        "公告正文：公司第三季度营业收入同比增长百分之十二，净利润同比增长百分之八。";
    m_http.Store().Put(testkit::NewsBodyKey("unews"), "{\"Content\":\"" + gbkBody + "\"}");
    m_http.Store().Put(testkit::NewsBodyKey("announcebody"),
                       "{\"code\":0,\"data\":[{\"detail\":\"" +
                           testkit::EscapeUtf8AsUnicode(utf8Body) + "\"}]}");
    m_http.Store().Put(testkit::NewsBodyKey("eventbody"),
                       "{\"root\":[{\"data\":[{\"Title\":\"t\",\"Content\":\"" + utf8Body +
                           "\"}]}]}");
    m_http.Store().Put(testkit::NewsBodyKey("newsbyurl"),
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?><info><data><title>t</title>"
                       "<content><![CDATA[" +
                           utf8Body + "]]></content></data></info>");
    // The address has a query of its own. Its "&p=1" would become a separate parameter of the
    // request if it were not encoded.
    const std::string article = "http://stocknews.vexo.com/a/2026/1216/n1.html?from=list&p=1";

    struct Row
    {
        int type;
        const char* id;
        std::string url;
        int msgType;
        UINT newsId;
        const char* path;
        std::string expected;
    };
    // Type 900 builds its path from the news id, and message type 4 leads to blindtext in place of
    // newme. Type 1000 asks the item's own address. The article types cut the address at the first
    // '#': "#comment" and "#a#b" both leave just the article.
    const std::vector<Row> rows = {
        {706, "n706", "", 0, 0, "/news/unews.ashx", gbkBody},
        {802, "n802", "", 0, 0, "/news/unews.ashx", gbkBody},
        {710, "gg600000", "", 0, 0, "/appstock/news/content/content", gbkOfUtf8},
        {900, "", "", 0, 123, "/temdata/sddv2/newme/newme123.json", gbkOfUtf8},
        {900, "", "", 4, 124, "/temdata/sddv2/blindtext/blindtext124.json", gbkOfUtf8},
        {1000, "", m_http.BaseUrl() + "/temdata/sddv2/newsconcept/newsconcept55.json", 5, 0,
         "/temdata/sddv2/newsconcept/newsconcept55.json", gbkOfUtf8},
        {700, "", article + "#comment", 0, 0, "/Quonk/", gbkOfUtf8},
        {701, "", article, 0, 0, "/Quonk/", gbkOfUtf8},
        {707, "", article + "#a#b", 0, 0, "/Quonk/", gbkOfUtf8},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        news::CNewsTitle item;
        item.m_nType = row.type;
        item.m_strId = row.id;
        item.m_strUrl = row.url.c_str();
        item.m_nMsgType = static_cast<std::int16_t>(row.msgType);
        item.m_nNewsId = row.newsId;
        item.m_strTitle = "标题";
        item.m_strDateTime = "2026-12-16 10:00:00";
        BodyListener listener;
        std::unique_ptr<news::CNewsContentData> provider(
            news::CreateNewsContentData(row.type, &listener));
        provider->SetTitle(item);
        // The service keeps its requests over all rows, so the count before this one shows that
        // the row asked exactly once.
        const size_t nBefore = Asked().size();
        provider->Request();
        ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 1; }));
        EXPECT_EQ(BodyOf(*provider), row.expected);
        EXPECT_EQ(ReadAll(CachePath(item)), row.expected);
        const std::vector<testkit::HttpRequestInfo> asked = Asked();
        ASSERT_EQ(asked.size(), nBefore + 1);
        const testkit::HttpRequestInfo& request = asked.back();
        EXPECT_EQ(request.path, row.path);
        EXPECT_NE(request.query.find("time"), std::string::npos); // the time stamp
        // Only the rows with an id send one that can be checked; the others name their item by
        // path or address.
        if (*row.id)
        {
            EXPECT_EQ(request.params.at("id"), row.id);
        }
        if (row.type == 700 || row.type == 701 || row.type == 707)
        {
            // The address goes without its fragment, form-encoded (the HTTP layer writes the
            // escapes' digits in capitals).
            EXPECT_EQ(request.params.at("q"), article);
            // The raw query is checked because the decoded parameter above cannot show how it was
            // encoded. A find position equal to the length of the prefix, 24, means that q follows
            // it directly.
            EXPECT_EQ(request.query.find("q=http%3A%2F%2Fstocknews.vexo.com%2Fa%2F2026%2F1216%"
                                         "2Fn1.html%3Ffrom%3Dlist%26p%3D1&fmt=xml"),
                      std::string("_c=news&_a=getNewsByUrl&").size());
            EXPECT_EQ(request.params.at("_c"), "news");
        }
    }
}

TEST_F(NewsBodiesTest, AShortOrFailedWebBodyIsShownButNotCached)
{
    StartPages();
    news::CNewsTitle item;
    item.m_nType = 706;
    item.m_strId = "n1";
    item.m_strTitle = "短讯";
    // At 39 bytes the body is too short to be kept, yet it is still shown.
    const std::string shortBody(39, 'x');
    m_http.Store().Put(testkit::NewsBodyKey("unews"), "{\"Content\":\"" + shortBody + "\"}");
    BodyListener listener;
    news::CNewsContentData_Http provider(&listener);
    provider.SetTitle(item);
    provider.Request();
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 1; }));
    EXPECT_EQ(BodyOf(provider), shortBody);
    EXPECT_FALSE(fs::exists(CachePath(item)));
    // The request id goes back to 0 once the answer is in.
    EXPECT_EQ(provider.GetRequestId(), 0u);

    // An HTTP error empties the body and tells the listener, and is logged.
    m_http.Store().Put(testkit::NewsFaultKey("unews"), "http500");
    provider.Request();
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 2; }));
    // The provider still held the short body of the first request, so an empty text proves that
    // the error cleared it.
    EXPECT_EQ(BodyOf(provider), "");
    EXPECT_FALSE(fs::exists(CachePath(item)));
    ASSERT_FALSE(m_log.empty());
    EXPECT_NE(m_log.back().find("500"), std::string::npos);

    // A request cancelled by a new one is never answered: only the second tells.
    m_http.Store().Erase(testkit::NewsFaultKey("unews"));
    provider.Request();
    const DWORD dwFirst = provider.GetRequestId();
    // No events are pumped between the two calls, so the first request is still open when the
    // second replaces it.
    provider.Request();
    EXPECT_NE(provider.GetRequestId(), dwFirst);
    ASSERT_TRUE(wqc::PumpUntil([&] { return listener.updated == 3; }));
    // The condition is never true, so this pumps for the full 200 ms and gives an answer to the
    // cancelled request time to show up as a fourth notice.
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(listener.updated, 3);
}

// The body of each shape out of texts fed by hand.
TEST(NewsBodyTextTest, EachTypeTakesItsBodyOutOfItsShape)
{
    // The second content node is there to prove that the first one wins.
    const std::string utf8Xml = Utf8(u8"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                     u8"<info><data><title>标题</title><content>正文内容</content>"
                                     u8"<content>第二个</content></data></info>");
    struct Row
    {
        const char* what;
        int type;
        std::string text;
        std::string body;
    };
    // The shapes differ in what they give when nothing is found. Event documents put the text
    // "无内容" in place of an empty Content, a missing document or a wrong root; the maker,
    // announcement and article shapes give an empty body. Event documents also take the last
    // Content they meet, where announcements take the first entry.
    const std::vector<Row> rows = {
        {"maker: Content", 706, "{\"Title\":\"t\",\"Content\":\"正文\"}", "正文"},
        {"maker: no Content", 802, "{\"Title\":\"t\"}", ""},
        {"maker: Content not a string", 706, "{\"Content\":5}", ""},
        {"maker: no JSON", 706, "<html>busy</html>", ""},
        {"announcement: data[0].detail", 710,
         "{\"data\":[{\"detail\":\"\\u516c\\u544a\"},{\"detail\":\"x\"}]}", "公告"},
        {"announcement: empty data", 710, "{\"data\":[]}", ""},
        {"announcement: data not an array", 710, "{\"data\":{\"detail\":\"x\"}}", ""},
        {"event: Content", 900, Utf8(u8"{\"root\":[{\"data\":[{\"Content\":\"事项\"}]}]}"), "事项"},
        {"event: the last Content wins", 1000,
         "{\"root\":[{\"data\":[{\"Content\":\"a\"},{\"Title\":\"t\"}]},{\"data\":[{\"Content\":"
         "\"b\"}]}]}",
         "b"},
        {"event: empty Content", 1000, "{\"root\":[{\"data\":[{\"Content\":\"\"}]}]}", "无内容"},
        {"event: no document", 900, "not json at all", "无内容"},
        {"event: root not an array", 900, "{\"root\":{\"data\":[]}}", "无内容"},
        {"article: the first content node's text", 700, utf8Xml, "正文内容"},
        {"article: another root", 701, "<news><data><content>x</content></data></news>", ""},
        {"article: no data", 707, "<info><content>x</content></info>", ""},
        {"article: empty content", 700, "<info><data><content/></data></info>", ""},
        {"article: not XML", 700, "{\"Content\":\"x\"}", ""},
        {"nothing at all", 706, "", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        news::CNewsContentData_Http provider(nullptr);
        news::CNewsTitle item;
        item.m_nType = row.type;
        provider.SetTitle(item);
        // The old text and the counts of 3 are there to be cleared. Without them, a ParseText that
        // returned early on bad input would pass the rows that expect an empty body.
        provider.m_content.m_strContent = "old";
        provider.m_content.m_nReceived = provider.m_content.m_nTotal = 3;
        provider.ParseText(row.text.data(), static_cast<int>(row.text.size()));
        news::CNewsContent content;
        provider.GetContent(content);
        EXPECT_EQ(content.m_strContent.StdString(), row.body);
        EXPECT_EQ(content.m_nReceived, 0);
        EXPECT_EQ(content.m_nTotal, 0);
    }
}

TEST(NewsBodyTextTest, EventDocumentsGiveTitleDateAndContent)
{
    CString strTitle = "x", strDate = "x", strContent = "x";
    news::ParseNewsContentJson("{\"root\":[{\"data\":[{\"Title\":\"标题\",\"Date\":\"20261216\","
                               "\"Content\":\"正文\"},{\"Title\":\"后者\"}]}]}",
                               strTitle, strDate, strContent);
    // Each field is taken by itself: the second element replaces the title, but as it has no date
    // or content, those of the first element stay.
    EXPECT_EQ(strTitle, CString("后者"));
    EXPECT_EQ(strDate, CString("20261216"));
    EXPECT_EQ(strContent, CString("正文"));
    // An element of another kind is a document of another shape: nothing is taken.
    news::ParseNewsContentJson("{\"root\":[{\"data\":[{\"Title\":\"a\"}]},{\"data\":5}]}", strTitle,
                               strDate, strContent);
    // The title "a" stood in a good element before the bad one and is dropped as well. The strings
    // still held the values of the first document, so they are cleared and not just left alone.
    EXPECT_EQ(strTitle, CString());
    EXPECT_EQ(strDate, CString());
    EXPECT_EQ(strContent, CString());
}

// A cache file that cannot be written (here: the disk is full) leaves nothing behind, is
// logged, and the body is still there to be shown.
TEST_F(NewsBodiesTest, ACacheFileThatCannotBeWrittenLeavesNoTemporaryFile)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no full device to write to";
    news::CNewsTitle item;
    item.m_nType = 802;
    item.m_strId = "n9";
    item.m_strTitle = "满盘";
    // The base class is enough here, as the cache is written without any request; there is no
    // listener to tell.
    news::CNewsContentData provider(nullptr, 1);
    provider.SetTitle(item);
    // 200 bytes, so that the body is not turned away as too short before anything is written.
    provider.m_content.m_strContent = CString(std::string(200, 'z').c_str());
    provider.GetCachePath(); // makes the folders
    const fs::path dat = CachePath(item);
    const fs::path tmp = fs::path(dat).replace_extension(".tmp");
    // The link sits where SaveCache puts its temporary file, so the data goes to /dev/full, where
    // writes fail as on a full disk. It can be made only after GetCachePath has created the
    // folder.
    fs::create_symlink("/dev/full", tmp);
    EXPECT_FALSE(provider.SaveCache());
    // symlink_status looks at the link itself and not at the device behind it, so this tells
    // whether the name is gone from the folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
    EXPECT_FALSE(fs::exists(dat));
    // Exactly one line: the failure is logged once, and nothing else in the test logs.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("body cache not written"), std::string::npos);
    // The failed save has not touched the body in memory.
    EXPECT_EQ(BodyOf(provider), std::string(200, 'z'));
}

} // namespace newsbodiestest
