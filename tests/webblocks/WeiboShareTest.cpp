// The microblog post clients against the test relay, the share texts of the goods kinds, the
// two URL encodings, the outside share addresses and the room counter of a share text.
#include "core/base/AppPath.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/kernel/Profile.h"
#include "testkit/WeiboPages.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/WeiboClient.h"
#include "webblocks/WeiboShareText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace webblockstest;

namespace
{

// Posts go through real clients to a shared HTTP test service, and the requests it logged are read
// back to see what was sent. A stored answer decides how the relay replies, and listener counters
// show which callback ran. The text and address tests call the functions directly and compare
// whole strings. Their inputs partly come from the Share section of the settings file, which is
// shared state, so the product and share host keys are deleted again afterwards.
std::string WeiboUtf8(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

// Posts are asynchronous unless a test says otherwise, so tests wait on these counters. Keeping
// replies and errors apart lets a test show that a post ended in one callback and not the other.
struct WeiboCountingListener : IBroadcastListener
{
    int replies = 0;
    int errors = 0;
    void OnBroadcastReply() override { ++replies; }
    void OnBroadcastError() override { ++errors; }
};

// Other tests may write the settings file anew: each test points the hosts at the service.
void WeiboPointHostsAtService()
{
    for (const char* pszKey : {"RelayHost", "UploadHost", "PictureHost"})
        WritePrivateProfileString("Share", pszKey, Service().BaseUrl().c_str(),
                                  GetConfigFilePath());
}

// The relay requests the service saw, last first.
std::vector<testkit::HttpRequestInfo> WeiboRelayRequests()
{
    std::vector<testkit::HttpRequestInfo> out;
    // The rfind from position 0 is a starts-with test. Inserting at the front reverses the log, so
    // index 0 is the newest request.
    for (const auto& r : Service().Requests())
        if (r.path.rfind("/stock/tarnel/vrelay/", 0) == 0)
            out.insert(out.begin(), r);
    return out;
}

class WeiboClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second value contains & and = on purpose: sent unencoded, it would break into two
        // parameters.
        CUser::GetInstance().SetUser("trader01", "tok&en=1", "");
        WeiboPointHostsAtService();
        // An answer left in the store would steer the next test's relay too. With none stored, a
        // post succeeds.
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
    }
    void TearDown() override
    {
        Service().Store().Erase(testkit::kWeiboRelayAnswerKey);
        CUser::GetInstance().SetUser("", "", "");
    }
};

TEST_F(WeiboClientTest, EveryValueArrivesWholeAsUtf8)
{
    CWeiboBroadcastClient text;
    // With this set, the result and the logged request can be checked right after Post, without
    // waiting.
    text.SetSynchronous(TRUE);
    // The service's log is not emptied between tests, so only the growth of the count means
    // anything.
    const size_t nBefore = WeiboRelayRequests().size();
    ASSERT_TRUE(text.Post("涨停了 a&b=c 100%+1"));
    EXPECT_EQ(text.IsSuccess(), 1);
    auto requests = WeiboRelayRequests();
    ASSERT_EQ(requests.size(), nBefore + 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/stock/tarnel/vrelay/post");
    EXPECT_TRUE(requests[0].body.empty());
    // An unencoded & in the text or the user's values would show up here as an extra parameter;
    // "a&b=c" alone would add one named b.
    EXPECT_EQ(requests[0].params.size(), 3u);
    EXPECT_EQ(requests[0].params["uin"], "trader01");
    EXPECT_EQ(requests[0].params["skey"], "tok&en=1");
    // The u8 literal fixes the expected bytes as UTF-8, whatever encoding plain literals have in
    // this build.
    EXPECT_EQ(requests[0].params["content"], WeiboUtf8(u8"涨停了 a&b=c 100%+1"));
    EXPECT_TRUE(text.GetPendingRequests().empty());

    // The picture address is a parameter of its own, even with a query of its own.
    CWeiboShareClient share;
    share.SetSynchronous(TRUE);
    ASSERT_TRUE(share.Post("看图", "http://img/softimg/UserVexoImg/share_1.png?a=1&b=2"));
    EXPECT_EQ(share.IsSuccess(), 1);
    requests = WeiboRelayRequests();
    EXPECT_EQ(requests[0].path, "/stock/tarnel/vrelay/addpicmblog");
    EXPECT_EQ(requests[0].params["content"], WeiboUtf8(u8"看图"));
    EXPECT_EQ(requests[0].params["picurl"], "http://img/softimg/UserVexoImg/share_1.png?a=1&b=2");
    // The fourth is picurl. Without encoding, the b=2 of the picture address would be a fifth.
    EXPECT_EQ(requests[0].params.size(), 4u);
}

TEST_F(WeiboClientTest, OnlyRE_OKSomewhereInTheReplyIsASuccess)
{
    // The match is an exact, case-sensitive substring. RE_TOKEN is the near miss: it has both RE_
    // and OK, but not next to each other.
    const struct
    {
        const char* answer;
        int success;
    } cases[] = {
        {"{\"result\":\"RE_OK\"}", 1},
        {"xx RE_OK yy", 1},
        {"RE_OK", 1},
        {"re_ok", 0},
        {"RE_O K", 0},
        {"{\"result\":\"RE_TOKEN\"}", 0},
    };
    // Declared before the client, so it is destroyed after it and the client's pointer to it stays
    // valid.
    WeiboCountingListener listener;
    CWeiboBroadcastClient client;
    client.SetListener(&listener);
    int nReplies = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        Service().Store().Put(testkit::kWeiboRelayAnswerKey, c.answer);
        ASSERT_TRUE(client.Post("text"));
        ++nReplies;
        // One client serves all cases, so the count is cumulative. IsSuccess is read only after
        // this case's reply, since an earlier look could see a post still running.
        ASSERT_TRUE(Wait([&] { return listener.replies == nReplies; }));
        EXPECT_EQ(client.IsSuccess(), c.success);
        // A refusal by the relay is still a reply; the error callback is for requests that fail.
        EXPECT_EQ(listener.errors, 0);
        EXPECT_TRUE(client.GetPendingRequests().empty());
    }
}

TEST_F(WeiboClientTest, AFailedRequestTellsTheErrorAndClearsTheSuccess)
{
    WeiboCountingListener listener;
    CWeiboBroadcastClient client;
    client.SetListener(&listener);
    ASSERT_TRUE(client.Post("first"));
    ASSERT_TRUE(Wait([&] { return listener.replies == 1; }));
    ASSERT_EQ(client.IsSuccess(), 1);

    Service().Store().Put(testkit::kWeiboRelayAnswerKey, "http500");
    ASSERT_TRUE(client.Post("second"));
    EXPECT_EQ(client.IsSuccess(), 0); // cleared while the post runs
    ASSERT_TRUE(Wait([&] { return listener.errors == 1; }));
    EXPECT_EQ(client.IsSuccess(), 0);
    // Still the reply to the first post: a failed request does not also count as a reply.
    EXPECT_EQ(listener.replies, 1);

    // A relay that does not listen.
    const CString strConfig = GetConfigFilePath();
    // The client already exists and has posted, so the failure below shows that the host is not
    // fixed at construction.
    WritePrivateProfileString("Share", "RelayHost", "http://127.0.0.1:1", strConfig);
    ASSERT_TRUE(client.Post("third"));
    // Kept in a variable so the host is put back before the check; an ASSERT here would leave the
    // test first.
    const bool bFailed = Wait([&] { return listener.errors == 2; });
    WritePrivateProfileString("Share", "RelayHost", Service().BaseUrl().c_str(), strConfig);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(client.IsSuccess(), 0);
}

TEST_F(WeiboClientTest, DestroyingTheClientCancelsItsPostSilently)
{
    WeiboCountingListener listener;
    Service().Store().Put(testkit::kWeiboRelayAnswerKey, "slow:400");
    auto pClient = std::make_unique<CWeiboShareClient>();
    pClient->SetListener(&listener);
    ASSERT_TRUE(pClient->Post("late", "http://img/a.png"));
    // Shows the post is still under way; otherwise the silence checked below would prove nothing.
    EXPECT_EQ(pClient->GetPendingRequests().size(), 1u);
    pClient.reset();
    // Gives the slow answer time to arrive, so a callback that outlived the client would be
    // counted.
    Settle(900);
    EXPECT_EQ(listener.replies, 0);
    EXPECT_EQ(listener.errors, 0);
}

// ---------------------------------------------------------------------------------------------

class WeiboShareTextTest : public ::testing::Test
{
protected:
    // Writes straight into the shared table's entry. The memcpy leaves out the terminating zero
    // and relies on the memset before it, so name and rating must be shorter than their arrays.
    static CGoods* Goods(DWORD dwId, const char* pszName, DWORD dwCategory, int nPreClose,
                         int nLast, const char* pszRating)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwId, TRUE);
        std::memset(pGoods->m_szName, 0, sizeof(pGoods->m_szName));
        std::memcpy(pGoods->m_szName, pszName, std::strlen(pszName));
        pGoods->m_dwCategory = dwCategory;
        pGoods->m_nPreClose = nPreClose;
        pGoods->m_nLast = nLast;
        std::memset(pGoods->m_szRating, 0, sizeof(pGoods->m_szRating));
        std::memcpy(pGoods->m_szRating, pszRating, std::strlen(pszRating));
        return pGoods;
    }
    void SetUp() override
    {
        const CString strConfig = GetConfigFilePath();
        WritePrivateProfileString("Share", "ProductName", "股票终端", strConfig);
        WritePrivateProfileString("Share", "ProductLink", "http://u.pelvar/x", strConfig);
    }
    void TearDown() override
    {
        const CString strConfig = GetConfigFilePath();
        // A null value deletes the key instead of storing an empty one.
        WritePrivateProfileString("Share", "ProductName", nullptr, strConfig);
        WritePrivateProfileString("Share", "ProductLink", nullptr, strConfig);
    }
};

TEST_F(WeiboShareTextTest, TheUsersTextOrTheSentenceOfTheGoodsKind)
{
    // The change is last against previous close: 10123 against 10000 gives +1.23%, 9877 gives
    // -1.23%. A previous close of 0 must give 0.00% and not a division by zero.
    Goods(1000002, "测试Ａ", 0x2, 10000, 10123, "");      // a Shenzhen A share, no rating
    Goods(600010, "沪测", 0x10000000, 10000, 9877, "B+"); // a Shanghai A share
    Goods(2001001, "银行", 0, 10000, 10000, "");          // a block index
    Goods(1399001, "成指", 0, 0, 10000, "");              // another goods, no close yet
    // A user's text is trimmed and wins over any sentence; one of blanks alone counts as empty.
    // Goods 0 and an id not set up here both get the general sentence. An A share without a rating
    // keeps the rating word with nothing after it.
    const struct
    {
        const char* user;
        DWORD goods;
        const char* expected;
    } cases[] = {
        {"hello", 600010, "hello http://u.pelvar/x"},
        {"  我看好  ", 1000002, "我看好 http://u.pelvar/x"},
        {"", 0,
         "我正在使用#股票终端#。选股、诊股、比股——轻松实现！你也可以试一试哟！"
         "http://u.pelvar/x"},
        {" ", 9999999,
         "我正在使用#股票终端#。选股、诊股、比股——轻松实现！你也可以试一试哟！"
         "http://u.pelvar/x"},
        {"", 1000002,
         "我正在使用#股票终端#查看#测试Ａ#，目前涨跌幅+1.23%，体检评级。选股、诊股、"
         "比股——轻松实现！你也可以试一试哟！http://u.pelvar/x"},
        {"", 600010,
         "我正在使用#股票终端#查看#沪测#，目前涨跌幅-1.23%，体检评级B+。选股、诊股、"
         "比股——轻松实现！你也可以试一试哟！http://u.pelvar/x"},
        {"", 2001001,
         "我正在使用#股票终端#查看#银行#板块，目前涨跌幅0.00%。选股、诊股、比股——"
         "轻松实现！你也可以试一试哟！http://u.pelvar/x"},
        {"", 1399001,
         "我正在使用#股票终端#查看#成指#，目前涨跌幅0.00%。选股、诊股、比股——"
         "轻松实现！你也可以试一试哟！http://u.pelvar/x"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MakeShareText(c.user, c.goods), c.expected) << c.goods << " " << c.user;
}

TEST(WeiboShareChangeTest, SignedWithTwoDecimalsUpTo99_99ElseOne)
{
    // The change is in hundredths of a percent: 9999 gives +99.99%, while 10000 drops a decimal
    // and gives +100.0%. Zero has no sign, and a ref of 0 gives 0.00% whatever the change.
    const struct
    {
        INT64 change;
        int ref;
        const char* expected;
    } cases[] = {
        {123, 1000, "+1.23%"},    {-123, 1000, "-1.23%"},    {0, 1000, "0.00%"},
        {123, 0, "0.00%"},        {9999, 1000, "+99.99%"},   {-9999, 1000, "-99.99%"},
        {10000, 1000, "+100.0%"}, {-12000, 1000, "-120.0%"}, {5, 1000, "+0.05%"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatShareChange(c.change, c.ref), c.expected) << c.change;
}

TEST(WeiboShareEncodeTest, GbkBytesOrUtf8ByMode)
{
    // Mode 0 writes lower-case hex and mode 1 upper-case, and both turn a space into %20, not a
    // plus. Mode 1 spares the same marks as JavaScript's encodeURIComponent. Mode 2 leaves the
    // text as it is.
    const struct
    {
        const char* text;
        int mode;
        const char* expected;
    } cases[] = {
        {"a b", 0, "a%20b"},
        {"解盘", 0, "%bd%e2%c5%cc"},
        {"a b", 1, "a%20b"},
        {"解盘", 1, "%E8%A7%A3%E7%9B%98"},
        {"-_.!~*'()09AZaz", 1, "-_.!~*'()09AZaz"},
        {"&=?/#+%", 1, "%26%3D%3F%2F%23%2B%25"},
        {"", 1, ""},
        {"a b&", 2, "a b&"},
    };
    for (const auto& c : cases)
    {
        // EncodeUrlText changes its argument in place, so each case works on a copy.
        CString strText = c.text;
        EncodeUrlText(strText, c.mode);
        EXPECT_STREQ(strText, c.expected) << c.text << " mode " << c.mode;
    }
}

TEST(WeiboShareUrlTest, EachTargetsAddressWithItsEncoding)
{
    WeiboPointHostsAtService();
    const CString strConfig = GetConfigFilePath();
    // Each host is named after its key, so the expected address shows which key a target reads.
    for (const char* pszKey : {"ShareHost1", "ShareHost2", "ShareHost3"})
        WritePrivateProfileString("Share", pszKey, (std::string("http://") + pszKey).c_str(),
                                  strConfig);
    WritePrivateProfileString("Share", "ProductLink", "http://u.pelvar/x", strConfig);
    const std::string pic = Service().BaseUrl() + "/softimg/UserVexoImg/share_1.png";
    CString strPic0 = pic.c_str();
    EncodeUrlText(strPic0, 0);
    CString strPic1 = pic.c_str();
    EncodeUrlText(strPic1, 1);

    EXPECT_STREQ(MakeSharePictureUrl("share_1.png"), pic.c_str());
    // Targets run from 1 to 3; the numbers on either side give an empty address.
    EXPECT_TRUE(MakeShareUrl(0, "看 a&b", "share_1.png").IsEmpty());
    EXPECT_TRUE(MakeShareUrl(4, "看 a&b", "share_1.png").IsEmpty());
    EXPECT_STREQ(MakeShareUrl(1, "看 a&b", "share_1.png"),
                 "http://ShareHost1/share/share.php?type=3&count=1&title=%bf%b4%20a%26b&pic=" +
                     strPic0);
    // Target 2 takes the UTF-8 encoding of mode 1, for the picture too; targets 1 and 3 take mode
    // 0.
    EXPECT_STREQ(MakeShareUrl(2, "看 a&b", "share_1.png"),
                 "http://ShareHost2/article/user/checkLogin.do?link=&source=&info=%E7%9C%8B%20a%26b"
                 "&images=" +
                     strPic1 + "&togImg=true");
    EXPECT_STREQ(
        MakeShareUrl(3, "看 a&b", "share_1.png"),
        "http://ShareHost3/!service/share?href=http%3a%2f%2fu.pelvar%2fx&name=%bf%b4%20a%26b"
        "&image=" +
            strPic0);
    for (const char* pszKey : {"ShareHost1", "ShareHost2", "ShareHost3", "ProductLink"})
        WritePrivateProfileString("Share", pszKey, nullptr, strConfig);
}

TEST(WeiboShareRoomTest, PairsOfAsciiAndEachDoubleByteCharacterCostOne)
{
    const auto repeat = [](const char* psz, int n)
    {
        CString s;
        for (int i = 0; i < n; ++i)
            s += psz;
        return s;
    };
    // Room is 128 less the double-byte characters less half the ASCII count, rounded up. ASCII is
    // counted over the whole text: "a解b" costs 1 + 1 and leaves 126, where rounding each run would
    // leave 125. 100 letters and 78 characters cost 50 + 78, leaving 0. Below zero means too long.
    const struct
    {
        CString text;
        int room;
    } cases[] = {
        {"", 128},
        {"a", 127},
        {"ab", 127},
        {"abc", 126},
        {"解", 127},
        {"a解b", 126},
        {repeat("解", 128), 0},
        {repeat("解", 129), -1},
        {repeat("a", 255), 0},
        {repeat("a", 256), 0},
        {repeat("a", 257), -1},
        {repeat("a", 100) + repeat("解", 78), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountShareTextRoom(c.text), c.room) << c.text.GetLength() << " bytes";
}

} // namespace
