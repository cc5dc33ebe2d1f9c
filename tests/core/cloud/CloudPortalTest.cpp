/*
 * Tests the cloud client that keeps one portal value and one local file for each key, with no
 * index. A request text is either a known key, which reads the value into its file, or a JSON
 * object, which is written under the key it names. The tests follow a request through query, reply
 * parsing, up to three sends and the final store or give-up, and check that local files survive
 * failures. The last group covers several writes of one key under way at once. Requests end
 * asynchronously, so a test pumps events until the client's finished counter has moved.
 */
#include "tests/core/cloud/CloudTestSupport.h"

#include <algorithm>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;
using cloudtest::NoIndexClient;

class CloudPortalTest : public CloudTest
{
protected:
    // Values belong to portal type "xg" and files to the folder XuanGu. In a write, "xgtype" names
    // the key and "Data" holds the content.
    std::unique_ptr<NoIndexClient> MakeClient(BOOL bLocalOnly = FALSE,
                                              const char* pszToken = kToken)
    {
        auto client = std::make_unique<NoIndexClient>(kUid, bLocalOnly, pszToken, Root(), "XuanGu",
                                                      "xg", "xgtype", "Data", "json");
        // Ties key "zn" to the file XuanGu/XGSelfConfig.json.
        client->AddKey("zn", "XGSelfConfig");
        return client;
    }
    // Sends and waits until the client finished the request.
    int SendAndWait(NoIndexClient& client, const CString& strText)
    {
        // Read before sending because a request can finish inside SendRequest, as it does for a
        // guest.
        const int nBefore = client.finished;
        CCloudRequest request;
        const int nSent = client.SendRequest(strText, request);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns int.
        EXPECT_TRUE(wqc::PumpUntil([&] { return client.finished > nBefore; }));
        return nSent;
    }
};

TEST_F(CloudPortalTest, ReadingAKeySendsOneBodilessPostAndWritesTheLocalFile)
{
    SetPortalValue("xg", "zn", "{\"a\":\"b\"}");
    auto client = MakeClient();
    EXPECT_EQ(1, SendAndWait(*client, "zn"));

    EXPECT_EQ("{\"a\":\"b\"}", ReadLocal("XuanGu/XGSelfConfig.json"));
    EXPECT_EQ(std::vector<std::string>{"zn"}, client->stored);
    const auto requests = m_service.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    // All parameters travel in the query, although the method is POST.
    EXPECT_TRUE(requests[0].body.empty());
    EXPECT_EQ("/RoDuzuzUre/api/GetValueByKeyVexo", requests[0].path);
    // The manual clock's tick count is 1000.
    EXPECT_EQ(std::string("uid=10001&pid=pelvar&token=") + kToken + "&type=xg&name=zn&time=1000",
              requests[0].query);
    EXPECT_EQ(0, client->GetRetryCount());
}

TEST_F(CloudPortalTest, AnswersAreReadOnlyWithStateZero)
{
    auto client = MakeClient();
    // An answer to a read needs state 0 and a "Data" member, which may be empty. In the escaped
    // case, the four backslashes before the d become two through JSON and one through the second
    // unescaping.
    struct Case
    {
        const char* answer;
        bool ok;
        const char* value;
    } cases[] = {
        {"{\"RtState\":0,\"Data\":\"{\\\"a\\\":\\\"b\\\"}\"}", true, "{\"a\":\"b\"}"},
        // Escaped once more, as the portal keeps values.
        {"{\"RtState\":0,\"Data\":\"{\\\\\\\"a\\\\\\\":\\\\\\\"c\\\\\\\\d\\\\\\\"}\"}", true,
         "{\"a\":\"c\\d\"}"},
        {"{\"RtState\":0,\"Data\":\"\"}", true, ""},
        {"{\"RtState\":5}", false, ""},
        {"{\"RtState\":5,\"Data\":\"\"}", false, ""},
        {"{\"RtState\":0}", false, ""},
        {"<html>busy</html>", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        CString strValue = "unchanged";
        EXPECT_EQ(c.ok, client->ParseReply(&strValue, c.answer)) << c.answer;
        if (c.ok)
        {
            EXPECT_EQ(CString(c.value), strValue) << c.answer;
        }
    }
    // Without a place for the value, state 0 alone is enough. The same answer fails above, where a
    // value is wanted.
    EXPECT_TRUE(client->ParseReply(nullptr, "{\"RtState\":0}"));
    EXPECT_FALSE(client->ParseReply(nullptr, "{\"RtState\":2}"));
}

TEST_F(CloudPortalTest, WrittenValuesComeBackByteForByte)
{
    auto client = MakeClient();
    client->AddKey("rt", "RoundTrip");
    // Chosen for what escaping and the query could spoil: inner quotes, a backslash right before a
    // closing quote, commas and plus signs, GBK bytes, and characters with a meaning in a URL.
    const char* values[] = {
        "{\"xgtype\":\"rt\",\"Data\":[],\"v\":\"say \\\"hi\\\"\"}",
        "{\"xgtype\":\"rt\",\"Data\":[\"C:\\\\dir\\\\\",\"\\\\\\\"\"]}",
        "{\"xgtype\":\"rt\",\"Data\":[],\"v\":\",+\\\"x\",\"w\":\"a,+\\\"\"}",
        "{\"xgtype\":\"rt\",\"Data\":[\"\xd6\xd0\xce\xc4\xb9\xc9\xc6\xb1\"]}",
        "{\"xgtype\":\"rt\",\"Data\":[\"a b&c=d?e#f%20+\"]}",
    };
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        EXPECT_EQ(1, SendAndWait(*client, value));
        EXPECT_EQ(std::optional<std::string>(value), PortalValue("xg", "rt"));
        // Reads the value back under its key, so the file shows what survived both directions.
        EXPECT_EQ(1, SendAndWait(*client, "rt"));
        EXPECT_EQ(value, ReadLocal("XuanGu/RoundTrip.json"));
    }
}

TEST_F(CloudPortalTest, WriteTextsChooseTheirKeyOrAreDropped)
{
    auto client = MakeClient();
    // A key with an empty file name: sending it as a request text must send nothing and make no
    // file.
    client->AddKey("plain", "");
    struct Case
    {
        const char* text;
        const char* key; // nullptr: nothing is sent
    } cases[] = {
        {"{\"xgtype\":\"zd\",\"Data\":[]}", "zd"},
        {"{\"Data\":[]}", "xgtype"},
        {"{\"xgtype\":\"zm\"}", "zm"},
        {"{\"xgtype\":\"zn\",\"Data\":null}", "zn"},
        {"{\"xgtype\":5,\"Data\":[]}", "xgtype"},
        // Keys travel percent-encoded.
        {"{\"xgtype\":\"a&b=c#d e+\",\"Data\":[]}", "a&b=c#d e+"},
        {"{\"xgtype\":\"zx\",\"Data\":5}", nullptr},
        {"{\"xgtype\":\"zx\",\"Data\":\"s\"}", nullptr},
        {"{\"xgtype\":\"zx\",\"Data\":{}}", nullptr},
        {"plain", nullptr},
        {"not json", nullptr},
        {"[1,2]", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const size_t nBefore = m_service.Requests().size();
        if (c.key == nullptr)
        {
            CCloudRequest request;
            EXPECT_EQ(0, client->SendRequest(c.text, request));
            // A dropped text leaves the request unfilled.
            EXPECT_EQ(0, request.kind);
            EXPECT_EQ(nBefore, m_service.Requests().size());
            continue;
        }
        EXPECT_EQ(1, SendAndWait(*client, c.text));
        EXPECT_EQ(std::optional<std::string>(c.text), PortalValue("xg", c.key));
        EXPECT_EQ(c.key, client->GetCurrentKey());
    }
    EXPECT_FALSE(LocalExists("XuanGu/plain.json"));
}

TEST_F(CloudPortalTest, FailedReadsKeepTheLocalFile)
{
    IHttpClient::SetTimeout(300);
    const char* faults[] = {"http500", "nonjson", "rtstate:5", "slow:900", "empty", "half"};
    for (const char* fault : faults)
    {
        SCOPED_TRACE(fault);
        m_log.clear();
        const size_t nBefore = RequestsTo("/RoDuzuzUre").size();
        WriteLocal("XuanGu/XGSelfConfig.json", "{\"mine\":1}");
        SetPortalValue("xg", "zn", "{\"cloud\":2}");
        SetFault("get", fault);
        auto client = MakeClient();
        SendAndWait(*client, "zn");
        // The first send and two retries, whatever the kind of failure.
        EXPECT_EQ(nBefore + 3, RequestsTo("/RoDuzuzUre").size());
        EXPECT_EQ("{\"mine\":1}", ReadLocal("XuanGu/XGSelfConfig.json"));
        EXPECT_TRUE(client->stored.empty());
        // Giving up is logged once for the request, not once for each try.
        EXPECT_EQ(1, std::count_if(m_log.begin(), m_log.end(),
                                   [](const std::string& line)
                                   { return line.find("given up") != std::string::npos; }));
        ExpectNoTokenInLog();
        m_service.Store().Erase(testkit::CloudFaultKey("get"));
    }
}

TEST_F(CloudPortalTest, ADamagedValueInASoundAnswerKeepsTheLocalFile)
{
    WriteLocal("XuanGu/XGSelfConfig.json", "{\"mine\":1}");
    // The answer itself is sound with state 0, but the value inside is cut off, an array or no
    // JSON. It must not replace the file.
    for (const char* value : {"{\"xgtype\":\"zn\",\"Data\":[1,2", "[1,2]", "not json"})
    {
        SCOPED_TRACE(value);
        m_log.clear();
        SetPortalValue("xg", "zn", value);
        auto client = MakeClient();
        SendAndWait(*client, "zn");
        EXPECT_EQ("{\"mine\":1}", ReadLocal("XuanGu/XGSelfConfig.json"));
        EXPECT_TRUE(client->stored.empty());
        EXPECT_EQ(1, std::count_if(m_log.begin(), m_log.end(),
                                   [](const std::string& line)
                                   { return line.find("given up") != std::string::npos; }));
    }
}

// Nothing is set in the portal, so the answer is good but empty. That counts as a deletion, and
// the key is still reported as stored.
TEST_F(CloudPortalTest, AnEmptyValueWithStateZeroRemovesTheLocalFile)
{
    WriteLocal("XuanGu/XGSelfConfig.json", "{\"mine\":1}");
    auto client = MakeClient();
    SendAndWait(*client, "zn");
    EXPECT_FALSE(LocalExists("XuanGu/XGSelfConfig.json"));
    EXPECT_EQ(std::vector<std::string>{"zn"}, client->stored);
}

TEST_F(CloudPortalTest, RefusedWritesAreRetriedUpToThreeSends)
{
    auto client = MakeClient();
    // Two refusals and then success: the third send is the last one allowed, and it stores the
    // value.
    SetFault("set", "rtstate:3*2");
    SendAndWait(*client, "{\"xgtype\":\"zd\",\"Data\":[1]}");
    EXPECT_EQ(3u, RequestsTo("/RoDuzuzUre/api/SetKeyValueVexo").size());
    EXPECT_EQ(std::optional<std::string>("{\"xgtype\":\"zd\",\"Data\":[1]}"),
              PortalValue("xg", "zd"));

    // Without a count the fault meets all three sends, which brings the total from 3 to 6 and
    // leaves the old value in place.
    SetFault("set", "http500");
    SendAndWait(*client, "{\"xgtype\":\"zd\",\"Data\":[2]}");
    EXPECT_EQ(6u, RequestsTo("/RoDuzuzUre/api/SetKeyValueVexo").size());
    EXPECT_EQ(std::optional<std::string>("{\"xgtype\":\"zd\",\"Data\":[1]}"),
              PortalValue("xg", "zd"));
    ExpectNoTokenInLog();
}

TEST_F(CloudPortalTest, GuestsAndClientsWithoutTokenSendNothing)
{
    auto guest = MakeClient(TRUE, "");
    CCloudRequest request;
    EXPECT_EQ(0, guest->SendRequest("zn", request));
    // The request ends inside SendRequest with no events pumped, so a caller waiting for the end
    // is not left hanging.
    EXPECT_EQ(1, guest->finished);
    EXPECT_EQ(0, guest->SendRequest("{\"xgtype\":\"zd\",\"Data\":[]}", request));

    // Not local-only this time: the missing token is enough to keep it from sending.
    auto tokenless = MakeClient(FALSE, "");
    EXPECT_EQ(0, tokenless->SendRequest("zn", request));
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_TRUE(guest->GetPendingRequests().empty());
    EXPECT_TRUE(tokenless->GetPendingRequests().empty());
}

TEST_F(CloudPortalTest, LocalNamesThatLeaveTheFolderAreRefused)
{
    auto client = MakeClient();
    client->AddKey("evil", "..\\..\\x");
    // This path would stay below the folder, yet it is refused too: a local name may not contain a
    // separator.
    client->AddKey("evil2", "a/b");
    SetPortalValue("xg", "evil", "{\"x\":1}");
    SetPortalValue("xg", "evil2", "{\"x\":1}");
    SendAndWait(*client, "evil");
    SendAndWait(*client, "evil2");
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "UserData" / "x.json"));
    EXPECT_FALSE(std::filesystem::exists(m_app.path() / "x.json"));
    EXPECT_FALSE(LocalExists("XuanGu/a/b.json"));
    // A refused save is not reported as stored.
    EXPECT_TRUE(client->stored.empty());
}

TEST_F(CloudPortalTest, LocalPathsAndFileSearch)
{
    // With no folder name the files lie directly in the user's root. An empty extension adds no
    // dot, and an empty name is refused.
    NoIndexClient flat(kUid, FALSE, kToken, Root(), "", "xg", "xgtype", "Data", "json");
    CString strPath;
    ASSERT_TRUE(flat.GetLocalPath(strPath, "zn", "json"));
    EXPECT_EQ(Root() + "zn.json", strPath);
    ASSERT_TRUE(flat.GetLocalPath(strPath, "zn", ""));
    EXPECT_EQ(Root() + "zn", strPath);
    EXPECT_FALSE(flat.GetLocalPath(strPath, "", "json"));

    auto client = MakeClient();
    EXPECT_FALSE(client->HasLocalFiles("json"));
    // The only json file lies in a subfolder, so finding it shows that the search goes down the
    // tree.
    WriteLocal("XuanGu/sub/a.json", "{}");
    WriteLocal("XuanGu/b.txt", "x");
    struct Case
    {
        // The extension can be given bare, with a dot or as a wildcard. An empty pattern matches
        // any file.
        const char* pattern;
        bool found;
    } cases[] = {{"json", true}, {".json", true}, {"*.json", true}, {"txt", true},
                 {"dat", false}, {"", true},      {"*.dat", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.found, client->HasLocalFiles(c.pattern)) << c.pattern;
}

TEST_F(CloudPortalTest, ClientsMadeWithoutTheirArgumentsAssertInDebug)
{
    // This style runs the death test in a freshly started process instead of a plain fork, which
    // matters when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A debug build must die with "required" in its message. A release build runs the block
    // normally, and then the inner check that nothing is sent applies.
    EXPECT_DEBUG_DEATH(
        {
            NoIndexClient client("", FALSE, kToken, Root(), "XuanGu", "xg", "xgtype", "Data",
                                 "json");
            client.AddKey("zn", "XGSelfConfig");
            CCloudRequest request;
            EXPECT_EQ(0, client.SendRequest("zn", request));
        },
        "required");
    EXPECT_DEBUG_DEATH(
        {
            NoIndexClient client(kUid, FALSE, kToken, Root(), "XuanGu", "xg", "", "Data", "json");
            CCloudRequest request;
            EXPECT_EQ(0, client.SendRequest("{\"Data\":[]}", request));
        },
        "required");
}

} // namespace

namespace
{

// Writes of one key sent while an earlier one is still on its way: the portal ends with the
// newest value whatever order the answers take, and writes of other keys are not held up.
TEST_F(CloudPortalTest, TheLaterWriteOfAKeyWins)
{
    auto client = MakeClient();
    // The first write reaches the portal late; without ordering the second lands first and the
    // first overwrites it.
    SetFault("set", "slow:400*1");
    const int nBefore = client->finished;
    const char* texts[] = {
        "{\"xgtype\":\"zd\",\"Data\":[1]}",
        "{\"xgtype\":\"zd\",\"Data\":[2]}",
        "{\"xgtype\":\"zd\",\"Data\":[3]}",
        "{\"xgtype\":\"zm\",\"Data\":[9]}",
    };
    for (const char* text : texts)
    {
        CCloudRequest request;
        // Returns 1 even for a write that has to wait, so the result does not show that it has
        // already gone out.
        EXPECT_EQ(1, client->SendRequest(text, request));
    }
    // Every request ends, the superseded middle one too.
    ASSERT_TRUE(wqc::PumpUntil([&] { return client->finished >= nBefore + 4; }));
    EXPECT_EQ(std::optional<std::string>(texts[2]), PortalValue("xg", "zd"));
    // The middle value was never sent: the newest one replaced it while it waited.
    std::vector<std::string> names = WrittenNames();
    // The order of "zd" and "zm" depends on timing, so only the set of names is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"zd", "zd", "zm"}), names);
}

// A write given up after its three sends lets the one waiting behind it go.
TEST_F(CloudPortalTest, AWriteWaitingBehindAFailedOneIsSent)
{
    auto client = MakeClient();
    // Exactly the three sends of the first write; one fault more would hit the second write as
    // well.
    SetFault("set", "http500*3");
    const int nBefore = client->finished;
    CCloudRequest first;
    CCloudRequest second;
    EXPECT_EQ(1, client->SendRequest("{\"xgtype\":\"zd\",\"Data\":[1]}", first));
    EXPECT_EQ(1, client->SendRequest("{\"xgtype\":\"zd\",\"Data\":[2]}", second));
    ASSERT_TRUE(wqc::PumpUntil([&] { return client->finished >= nBefore + 2; }));
    // Three failed sends of the first write and one of the second.
    EXPECT_EQ(4u, WrittenNames().size());
    EXPECT_EQ(std::optional<std::string>("{\"xgtype\":\"zd\",\"Data\":[2]}"),
              PortalValue("xg", "zd"));
}

} // namespace
